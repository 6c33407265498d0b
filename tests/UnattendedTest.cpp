// The built installer in its unattended mode, started as a separate process.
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
        // An unknown argument is reported and does not hide the switches after it.
        {L"-installglobal -unknown -desktopicon", false, true},
        {L"-unknown /usbdriver -installglobal", true, false},
    };
    const auto paths = test::InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(test::Narrow(c.arguments));
        test::RemoveInstallation();
        ASSERT_EQ(test::Run(kInstaller, c.arguments), 0u);
        EXPECT_EQ(test::ReadAll(paths.programFile), test::ReadAll(kAppInput));
        EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
        EXPECT_EQ(test::Exists(paths.desktopShortcut), c.desktopIcon);
        if (c.desktopIcon)
        {
            EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
        }
        const auto setups = test::DriverSetupFiles();
        ASSERT_EQ(setups.size(), c.usbDriver ? 1u : 0u);
        if (c.usbDriver)
        {
            EXPECT_EQ(test::ReadAll(setups[0]), test::ReadAll(kDriverInput));
        }
        EXPECT_EQ(test::DriverRuns(), c.usbDriver ? 1 : 0);
        EXPECT_FALSE(test::Exists(test::InstallPaths(false).programFolder));
    }
}

// Started without a console or standard handles, as from the desktop or a
// deployment tool, an unknown argument must not be reported in a message box:
// nobody is there to close it, and the installation would wait for ever.
TEST_F(Unattended, UnknownArgumentWithoutConsoleDoesNotWait)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_EQ(test::Run(kInstaller, L"-installglobal -unknown -desktopicon", {}, 60000, true), 0u);
    EXPECT_EQ(test::ReadAll(paths.programFile), test::ReadAll(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

TEST_F(Unattended, ReplacesAnEarlierInstallation)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, std::string(12000000, 'o'));
    test::WriteAll(paths.startMenuShortcut, "old");
    test::WriteAll(paths.desktopShortcut, "old");
    ASSERT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon"), 0u);
    EXPECT_EQ(test::ReadAll(paths.programFile), test::ReadAll(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

// The switches are not long options: --installglobal is not the switch, and
// the installer then starts its window mode instead of installing.
TEST_F(Unattended, DoubleDashIsNotTheSwitch)
{
    const auto paths = test::InstallPaths(true);
    test::Run(kInstaller, L"--installglobal", {}, 5000);
    EXPECT_FALSE(test::Exists(paths.programFile));
}

// Every failure of an installation step ends the unattended mode with exit
// code 1 (the texts themselves are checked where the steps run in-process).
TEST_F(Unattended, EachFailureExitsWithOne)
{
    const auto paths = test::InstallPaths(true);
    const struct
    {
        const char* fault;
        const wchar_t* arguments;
    } cases[] = {
        {"GetKnownFolderPath@1", L"-installglobal"},
        {"GetKnownFolderPath@3", L"-installglobal"},
        {"WriteFile@1:short", L"-installglobal"},
        {"MoveFileEx", L"-installglobal"},
        {"CoCreateInstance", L"-installglobal"},
        {"QueryInterface@2", L"-installglobal -desktopicon"},
        {"Save@1", L"-installglobal"},
        {"GetTempPath", L"-installglobal -usbdriver"},
        {"GetTempPath:long", L"-installglobal -usbdriver"},
        {"WriteFile@2", L"-installglobal -usbdriver"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        EXPECT_EQ(test::Run(kFaultyInstaller, c.arguments, c.fault), 1u);
    }
    // Without a fault the same build installs.
    test::RemoveInstallation();
    EXPECT_EQ(test::Run(kFaultyInstaller, L"-installglobal"), 0u);
    EXPECT_TRUE(test::Exists(paths.programFile));
}

// Real causes: the program file held open by the running application, and a
// temporary folder (TMP) that does not exist.
TEST_F(Unattended, RealFailuresExitWithOne)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, "running");
    HANDLE running =
        CreateFileW(paths.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    EXPECT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon"), 1u);
    CloseHandle(running);
    EXPECT_FALSE(test::Exists(paths.startMenuShortcut));

    test::RemoveInstallation();
    test::SetEnvironment("TMP", "C:\\no such folder");
    EXPECT_EQ(test::Run(kInstaller, L"-installglobal -usbdriver"), 1u);
    test::SetEnvironment("TMP", test::Narrow(test::TempFolder()));
    EXPECT_TRUE(test::Exists(paths.startMenuShortcut));
    EXPECT_EQ(test::DriverRuns(), 0);
}
} // namespace
