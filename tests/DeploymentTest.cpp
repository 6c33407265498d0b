// Unattended deployments as IT departments meet them, with the built
// installers as separate processes: damaged downloads, a driver setup that
// cannot start, a desktop redirected to a server that is offline, a temporary
// disk that fills, a killed earlier installation, switches quoted or mangled
// by a deployment tool, several starts at once, a lock that stays taken, a
// driver setup that never ends, a program of the user's that swaps the
// driver setup. Every case has a time limit: an installer that waits for
// somebody fails it.
#include "Facts.h"
#include "install/holders/cHandle.h"
#include "install/plan/Installation.h"
#include "install/plan/cInstallationLock.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
const std::wstring kInstaller = test::FromUnixPath(VELK_INSTALLER);
const std::wstring kFaultyInstaller = test::FromUnixPath(VELK_FAULTY_INSTALLER);
const std::wstring kUnstartableDriverInstaller = test::FromUnixPath(VELK_UNSTARTABLE_DRIVER_INSTALLER);
const std::wstring kAppInput = test::FromUnixPath(VELK_APP_INPUT);
const std::wstring kDriverInput = test::FromUnixPath(VELK_DRIVER_INPUT);
const std::wstring kApplicationImage =
    test::FromUnixPath(VELK_PAYLOAD_DIR) + L"\\" + facts::kApplicationImageFile;
const std::wstring kSwapper = test::FromUnixPath(VELK_SWAPPER);
const char* const kDamaged = "Installation data is damaged\n";
// Driver setup folders as a killed installation leaves them.
const wchar_t* const kStaleFolder = L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B1";
const wchar_t* const kBusyFolder = L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B2";
// Temporary files in the program folder: the first two of the form that only
// the installer gives, left by a killed installation; the held one of that
// form, in use by one that still runs; the others of names that somebody else
// gave (among them the forms of earlier installers, VLK<hex>.tmp).
const std::wstring kHeldTemporary = L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B5.tmp";
const std::vector<std::wstring> kTemporaryNames = {
    L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B3.tmp",
    L"VELK-360-0a1b2c3d-0000-4000-8000-00000000a0b4.tmp",
    kHeldTemporary,
    L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B6.tmp.bak",
    L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B7.TMP",
    L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B\uFF18.tmp",
    L"VELK-360-0A1B2C3D-0000-4000-8000-0000000A0B9.tmp",
    L"VLK1A2B.tmp",
    L"VLKbeef.TMP",
    L"notes.tmp",
};

// A copy of the installer in which one byte of its embedded copy of `image`
// is changed: the byte at `offset` from the image's start.
std::wstring DamagedCopy(const std::wstring& image, size_t offset)
{
    std::vector<char> installer = test::ReadAll(kInstaller);
    const std::vector<char> embedded = test::ReadAll(image);
    const auto at = std::search(installer.begin(), installer.end(), embedded.begin(), embedded.end());
    if (at == installer.end())
        throw std::runtime_error("image not found in the installer");
    *(at + static_cast<std::ptrdiff_t>(offset)) ^= 0x5A;
    const std::wstring copy = test::TempFolder() + L"velk-damaged-setup.exe";
    test::WriteAll(copy, std::string(installer.begin(), installer.end()));
    return copy;
}

size_t SizeOf(const std::wstring& path)
{
    return test::ReadAll(path).size();
}

struct sCase
{
    const char* name;
    // Sets the scene; gives the installer to start and the step that undoes the scene.
    std::function<std::wstring(std::vector<std::function<void()>>& undo)> prepare;
    const wchar_t* arguments;
    DWORD exitCode;
    const char* output;     // the standard output expected
    test::sLeftOnDisk left; // for all users
    std::function<void()> check = nullptr;
};

class Deployment : public testing::Test
{
protected:
    // The installers that the tests start keep a folder's security as
    // Windows does (+security), so that their driver setup step runs.
    void SetUp() override
    {
        test::SetEnvironment("VELK_FAULT", "+security");
        test::RemoveInstallation();
    }
    void TearDown() override { test::SetEnvironment("VELK_FAULT", ""); }
};

TEST_F(Deployment, NeverWaitsAndLeavesOnlyWhatItInstalled)
{
    const auto paths = test::InstallPaths(true);
    const test::sLeftOnDisk installed{.programFolder = true, .programFile = true, .startMenuShortcut = true};
    test::sLeftOnDisk withDesktop = installed;
    withDesktop.desktopShortcut = true;
    cHandle held;
    const auto offlineDesktop = [](std::vector<std::function<void()>>& undo)
    {
        undo.push_back(test::RedirectShellFolder(HKEY_LOCAL_MACHINE, L"Common Desktop",
                                                 L"\\\\fileserver.invalid\\users$\\Desktop"));
        return kInstaller;
    };

    std::vector<sCase> cases = {
        {"the driver setup cannot be started: no error box, success, and its copy removed",
         [](auto&) { return kUnstartableDriverInstaller; }, L"-installglobal -usbdriver", 0, "", installed},
        {"a flipped byte in the application image's CRC-32: nothing written",
         [](auto&) { return DamagedCopy(kApplicationImage, SizeOf(kApplicationImage) - 8); },
         L"-installglobal -usbdriver -desktopicon",
         1,
         kDamaged,
         {}},
        {"a flipped byte in the driver setup image: nothing written",
         [](auto&) { return DamagedCopy(kDriverInput, SizeOf(kDriverInput) / 2); },
         L"-installglobal -usbdriver -desktopicon",
         1,
         kDamaged,
         {}},
        {"the damaged driver setup image is no concern without -usbdriver",
         [](auto&) { return DamagedCopy(kDriverInput, SizeOf(kDriverInput) / 2); },
         L"-installglobal -desktopicon", 0, "", withDesktop},
        {"the desktop on a share that is offline, no desktop icon asked for", offlineDesktop,
         L"-installglobal", 0, "", installed},
        {"the desktop on a share that is offline, desktop icon asked for",
         offlineDesktop,
         L"-installglobal -desktopicon",
         1,
         "Unable to create target folder\n",
         {}},
        {"stale temporary files of a killed installation are removed, others are not",
         [&](auto&)
         {
             CreateDirectoryW(paths.programFolder.c_str(), nullptr);
             for (const std::wstring& name : kTemporaryNames)
                 test::WriteAll(paths.programFolder + L"\\" + name, std::string(1000, 'x'));
             // Held open by another installation that still runs.
             held.Reset(CreateFileW((paths.programFolder + L"\\" + kHeldTemporary).c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
             return kInstaller;
         },
         L"-installglobal", 0, "", installed,
         [&]
         {
             auto names = test::List(paths.programFolder);
             std::sort(names.begin(), names.end());
             std::vector<std::wstring> expected(kTemporaryNames.begin() + 2, kTemporaryNames.end());
             expected.push_back(facts::kProgramFile);
             std::sort(expected.begin(), expected.end());
             EXPECT_EQ(names, expected);
         }},
        {"the switches quoted together by a deployment tool",
         [](auto&) { return kFaultyInstaller; },
         L"\"/installglobal /usbdriver /desktopicon\"",
         0,
         "",
         {.programFolder = true,
          .programFile = true,
          .startMenuShortcut = true,
          .desktopShortcut = true,
          .driverRuns = 1}},
        {"Wine keeps no access list on a file: the driver folder cannot be made admin-only, and nothing runs",
         [](auto&) { return kInstaller; }, L"-installglobal -usbdriver", 1,
         "Unable to write to temp directory\n", installed},
        {"a switch with a value: refused, nothing installed",
         [](auto&) { return kInstaller; },
         L"-installglobal=1 -desktopicon",
         1,
         "Invalid switch: -installglobal=1\n",
         {}},
        {"another installer's way of asking for the desktop icon: refused, nothing installed",
         [](auto&) { return kInstaller; },
         L"-installglobal /TASKS=desktopicon",
         1,
         "Invalid switch: /TASKS=desktopicon\n",
         {}},
        {"a switch with other characters, without -installglobal: refused, no window",
         [](auto&) { return kInstaller; },
         L"/usbdriverX",
         1,
         "Invalid switch: /usbdriverX\n",
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        std::vector<std::function<void()>> undo;
        const std::wstring installer = c.prepare(undo);
        std::string output;
        const test::sExit exit = test::Run(installer, c.arguments, {.detached = true, .output = &output});
        held.Close();
        for (auto step = undo.rbegin(); step != undo.rend(); ++step)
            (*step)();
        EXPECT_EQ(exit, test::Exited(c.exitCode));
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(test::LeftOnDisk(true), c.left);
        EXPECT_FALSE(test::Exists(test::InstallPaths(false).programFolder));
        if (c.left.programFile)
        {
            EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
        }
        if (c.check)
            c.check();
    }
}

// The system's temporary folder on a nearly full disk (tests/small-disk.sh
// mounts it): the part of the driver setup written is removed with its folder.
TEST(DeploymentFullDisk, TheTemporaryDiskFillsWhileTheDriverSetupIsWritten)
{
    if (std::getenv("VELK_SMALL_DISK") == nullptr)
        GTEST_SKIP() << "no nearly full file system was mounted (tests/small-disk.sh)";
    test::RemoveInstallation();
    std::string output;
    const test::sExit exit =
        test::Run(kFaultyInstaller, L"-installglobal -usbdriver", {.detached = true, .output = &output});
    EXPECT_EQ(exit, test::Exited(1));
    EXPECT_EQ(output, "Unable to write to temp directory\n");
    EXPECT_EQ(test::LeftOnDisk(true),
              (test::sLeftOnDisk{.programFolder = true, .programFile = true, .startMenuShortcut = true}));
    EXPECT_EQ(test::List(test::SystemTempFolder()), std::vector<std::wstring>{L"filler"});
}

// Started together, as by a double click or two deployment jobs: their writes
// wait for each other, and every one of them installs completely.
TEST_F(Deployment, StartsTogetherAllSucceed)
{
    const auto paths = test::InstallPaths(true);
    test::SetMachineVariable("VELK_STANDIN_HOLD_MS", "300");
    for (const int count : {2, 5})
    {
        SCOPED_TRACE(testing::Message() << count << " starts");
        test::RemoveInstallation();
        const auto codes =
            test::RunTogether(kFaultyInstaller, L"-installglobal -desktopicon -usbdriver", count, 120000);
        EXPECT_EQ(codes, std::vector<test::sExit>(static_cast<size_t>(count), test::Exited(0)));
        EXPECT_EQ(test::LeftOnDisk(true), (test::sLeftOnDisk{.programFolder = true,
                                                             .programFile = true,
                                                             .startMenuShortcut = true,
                                                             .desktopShortcut = true,
                                                             .driverRuns = count}));
        EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
        EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
        EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{facts::kProgramFile});
    }
    test::SetMachineVariable("VELK_STANDIN_HOLD_MS", "");
}

// The lock taken by another process that never lets it go (a stalled
// installer, or anything that took its name): installations wait for it only
// so long, then go on without it, and two that do so together overlap in
// their writes and still both install completely.
// What looks left over by a killed installation is taken for stale only
// under the lock: here a driver folder that an elevated installation made (as
// the build with the replaced system calls reports it) stays, as its
// installation may still be writing it.
TEST_F(Deployment, ALockThatStaysTakenDelaysOnlyByItsBound)
{
    const cHandle squatter(CreateMutexW(nullptr, TRUE, cInstallationLock::kName));
    ASSERT_TRUE(squatter.IsValid());
    const std::wstring stale = test::SystemTempFolder() + kStaleFolder;
    CreateDirectoryW(stale.c_str(), nullptr);
    test::WriteAll(stale + L"\\" + facts::kDriverSetupFile, "a copy");
    const auto paths = test::InstallPaths(true);
    test::SetEnvironment("VELK_FAULT", "GetSecurityInfo:admin");
    const auto exits =
        test::RunTogether(kFaultyInstaller, L"-installglobal -desktopicon", 2, test::kRunLimitMs);
    test::SetEnvironment("VELK_FAULT", "");
    ReleaseMutex(squatter.Get());
    EXPECT_EQ(exits, std::vector<test::sExit>(2, test::Exited(0)));
    EXPECT_TRUE(test::Exists(stale + L"\\" + facts::kDriverSetupFile)) << "removed without the lock";
    test::RemoveTree(stale);
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{facts::kProgramFile});
}

// An installation waits for a lock that another one holds and writes nothing
// before it lets go. Shown by order, not by time: while the lock is held,
// for much longer than an installation takes, nothing appears; once it is
// released the installation completes.
TEST_F(Deployment, WaitsForAHeldLockAndWritesNothingBeforeItsRelease)
{
    const auto paths = test::InstallPaths(true);
    cHandle holder(CreateMutexW(nullptr, TRUE, cInstallationLock::kName));
    ASSERT_TRUE(holder.IsValid());
    test::cProcess installer(kInstaller, L"-installglobal -desktopicon");
    for (int i = 0; i < 40; ++i)
    {
        Sleep(100);
        ASSERT_FALSE(test::Exists(paths.programFolder)) << "written while another installation held the lock";
    }
    ReleaseMutex(holder.Get());
    EXPECT_EQ(installer.Finish(), test::Exited(0));
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

// A driver setup that never ends (it waits for a person who is not there)
// holds up its own installation only: a second one installs beside it, its
// driver setup running while the first one's still does.
TEST_F(Deployment, AStalledDriverSetupHoldsUpNoOtherInstallation)
{
    const auto paths = test::InstallPaths(true);
    // However the test ends, the stalled driver setup must not outlive it.
    const std::shared_ptr<void> endStandIns(nullptr,
                                            [](void*) { test::EndProcessesNamed(facts::kDriverSetupFile); });
    test::SetMachineVariable("VELK_STANDIN_HOLD_MS", "600000");
    test::cProcess first(kFaultyInstaller, L"-installglobal -usbdriver");
    for (int i = 0; i < 600 && test::DriverRuns() == 0; ++i)
        Sleep(100);
    // Read by the stand-in when it starts, which its log line follows.
    test::SetMachineVariable("VELK_STANDIN_HOLD_MS", "");
    ASSERT_EQ(test::DriverRuns(), 1) << "the first installation's driver setup did not start";

    // Within less than the lock's bound: the first installation must not
    // hold the lock while its driver setup runs.
    std::string output;
    EXPECT_EQ(
        test::Run(kFaultyInstaller, L"-installglobal -usbdriver -desktopicon",
                  {.timeoutMs = cInstallationLock::kLockWaitMs * 2 / 3, .detached = true, .output = &output}),
        test::Exited(0));
    EXPECT_EQ(output, "");
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    const std::vector<std::string> log = test::DriverRunLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("overlapping another run"), std::string::npos) << log[1];
    EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));

    // Once its driver setup ends, the first installation ends too.
    test::EndProcessesNamed(facts::kDriverSetupFile);
    EXPECT_EQ(first.Finish(), test::Exited(0));
}

// A program of the user's that tries to have its own program run, or the
// real one run beside its own DLL: it copies itself over the driver setup's
// copy the moment it appears, or renames the copy's folder away and puts its
// own folder in its place, with the same copy and a DLL. In either scope and
// however the race goes, the installer runs the embedded bytes alone in their
// folder, or none and says so: the folder is held from its making, so the
// rename is refused; a copy replaced before it is held is found out.
TEST_F(Deployment, OnlyTheEmbeddedDriverSetupEverRunsAndAlone)
{
    const std::wstring temp = test::TempFolder();
    const std::wstring foreignRan = test::SystemTempFolder() + L"velk-foreign-ran.txt";
    const std::wstring replacedCount = test::SystemTempFolder() + L"velk-swapper-replaced.txt";
    const std::wstring folders = L"\"" + temp.substr(0, temp.size() - 1) + L"\" \"" +
                                 test::SystemTempFolder().substr(0, test::SystemTempFolder().size() - 1) +
                                 L"\"";
    for (const wchar_t* mode : {L"copy", L"rename"})
        for (const bool allUsers : {true, false})
        {
            SCOPED_TRACE(testing::Message() << test::Narrow(mode) << ", "
                                            << (allUsers ? "all users" : "current user, elevated copy"));
            test::RemoveInstallation();
            test::RemoveTree(foreignRan);
            test::RemoveTree(replacedCount);
            std::string failure;
            {
                const test::cProcess swapper(kSwapper, std::wstring(mode) + L" " + folders);
                if (allUsers)
                {
                    const test::sExit exit = test::Run(kFaultyInstaller, L"-installglobal -usbdriver",
                                                       {.detached = true, .output = &failure});
                    EXPECT_EQ(exit, test::Exited(failure.empty() ? 0 : 1)) << failure;
                }
                else
                {
                    faults::Set("TokenElevation:limited");
                    failure = test::FailureOf([] { PerformInstallation({.usbDriver = true}); });
                    if (!failure.empty())
                        failure += "\n";
                    faults::Clear();
                }
            }
            const std::vector<char> count =
                test::Exists(replacedCount) ? test::ReadAll(replacedCount) : std::vector<char>();

            EXPECT_FALSE(test::Exists(foreignRan)) << "the swapped-in program ran";
            for (const std::string& line : test::DriverRunLog())
                EXPECT_NE(line.find(" beside [Temp]"), std::string::npos) << line;
            // A folder replaced after its program has run (when it is let go
            // to be removed) runs nothing; the one that was made is then
            // left where it was moved, and the replacement is not removed.
            EXPECT_TRUE(count.empty() || failure == kDamaged || test::DriverRuns() == 1)
                << "folders replaced: " << count.size();
            if (failure.empty() && allUsers)
            {
                EXPECT_EQ(test::DriverRuns(), 1);
                EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
            }
            else if (!failure.empty())
            {
                EXPECT_TRUE(failure == kDamaged || failure == "Unable to write to temp directory\n")
                    << failure;
                EXPECT_EQ(test::DriverRuns(), 0);
            }
        }
}

// The running installer holds its own file and its folder: while its window
// is open, no other program of the user's can rename either away (and put a
// decoy under its name, which the re-launch for all users would start
// elevated) or write into the file. Once the installer has ended, all work.
TEST_F(Deployment, TheRunningInstallerCannotBeRenamedOrReplaced)
{
    const std::wstring folder = test::KnownFolder(FOLDERID_Profile) + L"\\velk-downloads";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\VELK-360-Setup.exe";
    const std::wstring moved = folder + L"\\renamed.exe";
    ASSERT_TRUE(CopyFileW(kInstaller.c_str(), copy.c_str(), FALSE)) << GetLastError();
    {
        const test::cProcess installer(copy, L"");
        HWND window = nullptr;
        for (int i = 0; i < 600 && window == nullptr; ++i)
        {
            Sleep(100);
            window = FindWindowW(nullptr, test::Widen(facts::kTitle).c_str());
        }
        ASSERT_NE(window, nullptr) << "the installer's window did not open";
        EXPECT_FALSE(MoveFileW(copy.c_str(), moved.c_str())) << "renamed while it runs";
        // Nor its folder (which Windows refuses for a folder with an open
        // file, and Wine only for one that is held itself).
        EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str()))
            << "its folder renamed while it runs";
        const cHandle writer(CreateFileW(copy.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer.IsValid()) << "opened for writing while it runs";
    }
    EXPECT_TRUE(MoveFileW(copy.c_str(), moved.c_str())) << "not renamed after it ended: " << GetLastError();
    EXPECT_TRUE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str()))
        << "its folder not renamed after it ended";
    test::RemoveTree(folder + L"-moved");
    test::RemoveTree(folder);
}

// The clean-ups of what killed installations left follow no link, relative
// or absolute, named like what they remove: its target stays whole. In the
// system's temporary folder an elevated installation removes only folders
// that an elevated installation made; Wine reports every folder as its
// user's, so the build with the replaced system calls reports them as
// Windows would for a folder made elevated.
TEST_F(Deployment, CleanUpsNeverFollowLinks)
{
    const auto paths = test::InstallPaths(true);
    const std::wstring victim = test::KnownFolder(FOLDERID_Public) + L"\\velk-victim";
    const std::vector<std::wstring> victimFiles = {victim + L"\\" + facts::kDriverSetupFile,
                                                   victim + L"\\precious.txt"};
    const wchar_t* const linked[] = {L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B3",
                                     L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0B4"};
    // Links as a user plants them: to the victim by its absolute path, and by
    // a path relative to the link.
    const auto plant = [&](const std::wstring& temp)
    {
        test::MakeUnixLink(temp + linked[0], test::UnixPath(victim));
        std::string up;
        for (size_t at = temp.find(L'\\'); at != std::wstring::npos; at = temp.find(L'\\', at + 1))
            up += "../";
        test::MakeUnixLink(temp + linked[1], up.substr(3) + "users/Public/velk-victim");
        for (const wchar_t* name : {kStaleFolder, kBusyFolder, L"VELK-360-notes"})
        {
            CreateDirectoryW((temp + name).c_str(), nullptr);
            test::WriteAll(temp + name + L"\\" + facts::kDriverSetupFile, "a copy");
        }
    };
    const struct
    {
        const char* name;
        bool allUsers;
        const char* fault;
        bool staleRemoved;
    } cases[] = {
        {"elevated, folders reported as made elevated", true, "GetSecurityInfo:admin", true},
        {"elevated, folders reported as Wine sees them: a user's", true, "", false},
        {"the current user's temporary folder", false, "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        test::RemoveTree(victim);
        CreateDirectoryW(victim.c_str(), nullptr);
        for (const auto& file : victimFiles)
            test::WriteAll(file, "precious");
        const std::wstring temp = c.allUsers ? test::SystemTempFolder() : test::TempFolder();
        plant(temp);
        cHandle held(CreateFileW((temp + kBusyFolder + L"\\" + facts::kDriverSetupFile).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // A temporary program file named as the installer names them, linked
        // to the victim.
        const auto programFolder = test::InstallPaths(c.allUsers).programFolder;
        CreateDirectoryW(programFolder.substr(0, programFolder.rfind(L'\\')).c_str(), nullptr);
        CreateDirectoryW(programFolder.c_str(), nullptr);
        test::MakeUnixLink(programFolder + L"\\VLK1C.tmp", test::UnixPath(victimFiles[1]));

        if (c.allUsers)
        {
            EXPECT_EQ(test::Run(kFaultyInstaller, L"-installglobal", {.fault = c.fault, .detached = true}),
                      test::Exited(0));
        }
        else
        {
            faults::Set("TokenElevation:limited");
            EXPECT_NO_THROW(PerformInstallation({}));
            faults::Clear();
        }
        held.Close();

        for (const auto& file : victimFiles)
            EXPECT_EQ(test::FileFacts(file), test::ContentFacts("precious")) << test::Narrow(file);
        for (const wchar_t* name : linked)
            EXPECT_NE(GetFileAttributesW((temp + name).c_str()), INVALID_FILE_ATTRIBUTES)
                << test::Narrow(name);
        EXPECT_NE(test::Exists(temp + kStaleFolder), c.staleRemoved);
        EXPECT_TRUE(test::Exists(temp + kBusyFolder + L"\\" + facts::kDriverSetupFile));
        EXPECT_TRUE(test::Exists(temp + L"VELK-360-notes\\" + facts::kDriverSetupFile));
        for (const wchar_t* name : {linked[0], linked[1], kStaleFolder, kBusyFolder, L"VELK-360-notes"})
            test::RemoveTree(temp + name);
        test::RemoveUnixLink(programFolder + L"\\VLK1C.tmp");
    }
    test::RemoveTree(victim);
}
} // namespace
