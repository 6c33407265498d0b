// The built installer in its unattended mode, started as a separate process.
#include "install/cHandle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::wstring kInstaller = test::FromUnixPath(VELK_INSTALLER);
const std::wstring kFaultyInstaller = test::FromUnixPath(VELK_FAULTY_INSTALLER);
const std::wstring kAppInput = test::FromUnixPath(VELK_APP_INPUT);
const std::wstring kDriverInput = test::FromUnixPath(VELK_DRIVER_INPUT);

class Unattended : public testing::Test
{
protected:
    void SetUp() override { test::RemoveInstallation(); }
};

TEST_F(Unattended, InstallsForAllUsersAsTheSwitchesAsk)
{
    const struct
    {
        const wchar_t* arguments;
        bool usbDriver;
        bool desktopIcon;
    } cases[] = {
        {L"-installglobal", false, false},
        {L"-installglobal -desktopicon", false, true},
        {L"-installglobal -usbdriver", true, false},
        {L"-installglobal -usbdriver -desktopicon", true, true},
        {L"-desktopicon -installglobal -usbdriver", true, true},
        {L"-usbdriver -desktopicon -installglobal", true, true},
        {L"/installglobal", false, false},
        {L"/installglobal /desktopicon", false, true},
        // Switches are case-insensitive, as Windows switches are.
        {L"/INSTALLGLOBAL /DESKTOPICON", false, true},
        {L"-InstallGlobal -UsbDriver", true, false},
        // An unknown argument is reported and does not hide the switches after it.
        {L"-installglobal -unknown -desktopicon", false, true},
        {L"-unknown /usbdriver -installglobal", true, false},
    };
    const auto paths = test::InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(test::Narrow(c.arguments));
        test::RemoveInstallation();
        ASSERT_EQ(test::Run(kInstaller, c.arguments), test::Exited(0));
        EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
        EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
        EXPECT_EQ(test::Exists(paths.desktopShortcut), c.desktopIcon);
        if (c.desktopIcon)
        {
            EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
        }
        if (c.usbDriver)
        {
            EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
        }
        EXPECT_EQ(test::LeftOnDisk(true), (test::sLeftOnDisk{.programFolder = true,
                                                             .programFile = true,
                                                             .startMenuShortcut = true,
                                                             .desktopShortcut = c.desktopIcon,
                                                             .driverRuns = c.usbDriver ? 1 : 0}));
        EXPECT_FALSE(test::Exists(test::InstallPaths(false).programFolder));
    }
}

// Started without a console or standard handles, as from the desktop or a
// deployment tool, an unknown argument must not be reported in a message box:
// nobody is there to close it, and the installation would wait for ever.
TEST_F(Unattended, UnknownArgumentWithoutConsoleDoesNotWait)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_EQ(test::Run(kInstaller, L"-installglobal -unknown -desktopicon", {.detached = true}),
              test::Exited(0));
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

TEST_F(Unattended, ReplacesAnEarlierInstallation)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, std::string(12000000, 'o'));
    test::WriteAll(paths.startMenuShortcut, "old");
    test::WriteAll(paths.desktopShortcut, "old");
    ASSERT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon"), test::Exited(0));
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

// The switches are not long options: --installglobal is not the switch, and
// the installer then starts its window mode instead of installing: it is
// still running, with its window open, when the time is up.
TEST_F(Unattended, DoubleDashIsNotTheSwitch)
{
    const auto paths = test::InstallPaths(true);
    EXPECT_EQ(test::Run(kInstaller, L"--installglobal", {.timeoutMs = 5000}), test::kStillRunning);
    EXPECT_FALSE(test::Exists(paths.programFile));
}

// Every failure of an installation step ends the unattended mode with exit
// code 1 and its failure text as one line on the standard output stream,
// also a failure that is no failure text.
TEST_F(Unattended, EachFailureExitsWithOneAndItsText)
{
    const auto paths = test::InstallPaths(true);
    const struct
    {
        const char* fault;
        const wchar_t* arguments;
        const char* output;
    } cases[] = {
        {"GetKnownFolderPath@1", L"-installglobal", "Unable to create target folder\n"},
        {"GetKnownFolderPath@3", L"-installglobal -desktopicon", "Unable to create target folder\n"},
        {"WriteFile@1:short", L"-installglobal", "Unable to write to target folder\n"},
        {"MoveFileEx", L"-installglobal", "Unable to write to target folder\n"},
        {"CoCreateInstance", L"-installglobal", "Unable to create link\n"},
        {"QueryInterface@2", L"-installglobal -desktopicon", "Unable to create link\n"},
        {"Save@1", L"-installglobal", "Unable to create link\n"},
        {"GetTempPath", L"-installglobal -usbdriver", "Unable to access temp directory\n"},
        {"GetTempPath:long", L"-installglobal -usbdriver", "Unable to access temp directory\n"},
        {"WriteFile@2", L"-installglobal -usbdriver", "Unable to write to temp directory\n"},
        {"WriteFile@1:bad_alloc", L"-installglobal", "std::bad_alloc\n"},
        {"WriteFile@1:int", L"-installglobal", "Installation failed unexpectedly\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        std::string output;
        EXPECT_EQ(
            test::Run(kFaultyInstaller, c.arguments, {.fault = c.fault, .detached = true, .output = &output}),
            test::Exited(1));
        EXPECT_EQ(output, c.output);
    }
    // Without a fault the same build installs.
    test::RemoveInstallation();
    EXPECT_EQ(test::Run(kFaultyInstaller, L"-installglobal"), test::Exited(0));
    EXPECT_TRUE(test::Exists(paths.programFile));
}

// Real causes: the program file held open by the running application, and a
// temporary folder (TMP) that does not exist.
TEST_F(Unattended, RealFailuresExitWithOne)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, "running");
    cHandle running(
        CreateFileW(paths.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running.IsValid());
    EXPECT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon"), test::Exited(1));
    running.Close();
    EXPECT_FALSE(test::Exists(paths.startMenuShortcut));

    test::RemoveInstallation();
    test::SetEnvironment("TMP", "C:\\no such folder");
    EXPECT_EQ(test::Run(kInstaller, L"-installglobal -usbdriver"), test::Exited(1));
    test::SetEnvironment("TMP", test::Narrow(test::TempFolder()));
    EXPECT_TRUE(test::Exists(paths.startMenuShortcut));
    EXPECT_EQ(test::DriverRuns(), 0);
}
} // namespace
