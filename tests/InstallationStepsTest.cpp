// The installation steps, run in this process under Wine, with the real file
// system and shell, and with the replaced system calls where Wine cannot fail.
#include "Facts.h"
#include "install/failure/FailureTexts.h"
#include "install/files/PathForms.h"
#include "install/files/cHeldEntry.h"
#include "install/holders/cHandle.h"
#include "install/holders/cOwned.h"
#include "install/plan/Installation.h"
#include "install/plan/cInstallationLock.h"
#include "install/plan/cInstallationPlan.h"
#include "payload/PayloadImages.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using failure::eOperation;
using failure::HResult;
using failure::NtStatus;
using failure::Win32;
using test::FailureOf;
using test::InstallPaths;

namespace
{
const std::wstring kAppInput = test::FromUnixPath(VELK_APP_INPUT);
const std::wstring kDriverInput = test::FromUnixPath(VELK_DRIVER_INPUT);
const long kAccessDenied = static_cast<long>(0xC0000022L);  // STATUS_ACCESS_DENIED
const long kNameCollision = static_cast<long>(0xC0000035L); // STATUS_OBJECT_NAME_COLLISION
const long kNotAFolder = static_cast<long>(0xC0000103L);    // STATUS_NOT_A_DIRECTORY
// The driver folder's name when the name source is fixed by the test.
const std::wstring kFixedFolder = test::SystemTempFolder() + L"VELK-360-12345678-9ABC-DEF0-0123-456789ABCDEF";

// A driver setup file in the temporary folder itself, where no installation
// writes (one of an older installer, or of anybody).
std::wstring DriverSetupFile()
{
    return test::TempFolder() + facts::kDriverSetupFile;
}

// As Windows keeps the driver setup folder's security (+security): the
// driver setup step runs.
class InstallationSteps : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Reset("+security");
        test::RemoveInstallation();
    }
    void TearDown() override { faults::Reset(); }
};

// The folder the stand-in ran from, from the last line of its log.
std::wstring FolderTheDriverRanFrom()
{
    const std::vector<std::string> log = test::DriverRunLog();
    if (log.empty())
        return L"<no run>";
    const std::string& line = log.back();
    const size_t name = line.find(test::Narrow(facts::kDriverSetupFile));
    return test::Widen(line.substr(4, name - 4));
}

TEST_F(InstallationSteps, InstallsWhatEachCombinationOfOptionsAsks)
{
    for (const bool allUsers : {false, true})
        for (const bool usbDriver : {false, true})
            for (const bool desktopIcon : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "allUsers " << allUsers << " usbDriver " << usbDriver
                                                << " desktopIcon " << desktopIcon);
                test::RemoveInstallation();
                ASSERT_EQ(FailureOf(
                              [&] {
                                  PerformInstallation({.allUsers = allUsers,
                                                       .usbDriver = usbDriver,
                                                       .desktopIcon = desktopIcon});
                              }),
                          "");

                const auto paths = InstallPaths(allUsers);
                EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
                EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{facts::kProgramFile});
                EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
                if (desktopIcon)
                {
                    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
                }
                // The copy of the driver setup is gone once it has run.
                EXPECT_EQ(test::LeftOnDisk(allUsers), (test::sLeftOnDisk{.programFolder = true,
                                                                         .programFile = true,
                                                                         .startMenuShortcut = true,
                                                                         .desktopShortcut = desktopIcon,
                                                                         .driverRuns = usbDriver ? 1 : 0}));
                if (usbDriver)
                {
                    EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
                    // In either scope elevated, from a new folder of its own in
                    // the system's temporary folder, under the Windows folder.
                    EXPECT_EQ(
                        FolderTheDriverRanFrom().rfind(test::SystemTempFolder() + facts::kUniquePrefix, 0),
                        0u);
                }
                // The other scope is left alone.
                EXPECT_FALSE(test::Exists(InstallPaths(!allUsers).programFolder));
            }
}

TEST_F(InstallationSteps, ReusesTheProgramFolderAndReplacesExistingFiles)
{
    const auto paths = InstallPaths(false);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, std::string(20000000, 'o')); // longer than the new one
    test::WriteAll(paths.startMenuShortcut, "not a shortcut");
    test::WriteAll(paths.desktopShortcut, "not a shortcut");
    test::WriteAll(DriverSetupFile(), std::string(5000000, 'd'));

    ASSERT_EQ(FailureOf([] { PerformInstallation({.usbDriver = true, .desktopIcon = true}); }), "");

    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{facts::kProgramFile});
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
    EXPECT_EQ(test::DriverRuns(), 1);
    // A file of that name in the temporary folder itself is not ours: it stays.
    EXPECT_EQ(test::ReadAll(DriverSetupFile()).size(), 5000000u);
}

// Each failure text, from a real cause where Wine has one and from a replaced
// system call where it has none; the first failure ends the installation, and
// what it leaves is what the steps before it made (a program folder made by
// this run is not left behind empty, nor a part of a file).
TEST_F(InstallationSteps, EachFailureStopsWithItsText)
{
    struct sCase
    {
        const char* name;
        const char* fault = "";
        std::function<void()> prepare = nullptr;
        bool allUsers = true;
        bool usbDriver = false;
        bool desktopIcon = true;
        const char* text;
        // The cause: what was done, on what (the start of its path), the
        // system's code, and whether another program holds the file.
        eOperation operation;
        std::wstring object;
        failure::sSystemCode code = {};
        failure::eUse use = failure::eUse::kNone;
        test::sLeftOnDisk left = {};
    };
    const auto allUsers = InstallPaths(true);
    const std::wstring userPrograms = test::LocalPrograms();
    const std::wstring startMenuShortcut =
        test::KnownFolder(FOLDERID_CommonPrograms) + L"\\" + facts::kShortcutFile;
    const std::wstring systemTemp = test::SystemTempFolder().substr(0, test::SystemTempFolder().size() - 1);
    const std::wstring driverFolder = test::SystemTempFolder() + facts::kUniquePrefix;
    cHandle held;
    const test::sLeftOnDisk program{.programFolder = true, .programFile = true};
    const test::sLeftOnDisk startMenu{.programFolder = true, .programFile = true, .startMenuShortcut = true};
    const test::sLeftOnDisk shortcuts{
        .programFolder = true, .programFile = true, .startMenuShortcut = true, .desktopShortcut = true};
    const std::vector<sCase> cases = {
        {.name = "program files folder unknown",
         .fault = "GetKnownFolderPath@1",
         .usbDriver = true,
         .text = "Unable to create target folder",
         .operation = eOperation::kFind,
         .object = L"known folder ProgramFiles",
         .code = HResult(E_FAIL)},
        {.name = "start menu folder unknown",
         .fault = "GetKnownFolderPath@2",
         .usbDriver = true,
         .text = "Unable to create target folder",
         .operation = eOperation::kFind,
         .object = L"known folder CommonPrograms",
         .code = HResult(E_FAIL)},
        {.name = "desktop folder unknown, the desktop icon asked for",
         .fault = "GetKnownFolderPath@3",
         .text = "Unable to create target folder",
         .operation = eOperation::kFind,
         .object = L"known folder PublicDesktop",
         .code = HResult(E_FAIL)},
        {.name = "a file where the program folder's parent must be",
         .prepare = [&] { test::WriteAll(userPrograms, "in the way"); },
         .allUsers = false,
         .text = "Unable to create target folder",
         .operation = eOperation::kOpen,
         .object = userPrograms,
         .code = NtStatus(kNotAFolder)},
        // The folder's creation answers that the name exists; the program
        // file then cannot be written.
        {.name = "a file where the program folder must be",
         .prepare = [&] { test::WriteAll(allUsers.programFolder, "in the way"); },
         .text = "Unable to write to target folder",
         .operation = eOperation::kOpen,
         .object = allUsers.programFolder,
         .code = NtStatus(kNotAFolder),
         .left = {.programFolder = true}},
        // As the shortcut's save there would fail; found before anything is
        // written.
        {.name = "the Start-menu folder cannot be opened",
         .prepare =
             [&]
         {
             held.Reset(CreateFileW(test::KnownFolder(FOLDERID_CommonPrograms).c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
         },
         .text = "Unable to create link",
         .operation = eOperation::kOpen,
         .object = test::KnownFolder(FOLDERID_CommonPrograms),
         .code = Win32(ERROR_SHARING_VIOLATION)},
        {.name = "the installed program is running",
         .prepare =
             [&]
         {
             CreateDirectoryW(allUsers.programFolder.c_str(), nullptr);
             test::WriteAll(allUsers.programFile, "running");
             held.Reset(CreateFileW(allUsers.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
         },
         .text = "Unable to write to target folder",
         .operation = eOperation::kRename,
         .object = allUsers.programFile,
         .code = NtStatus(kAccessDenied),
         .use = failure::eUse::kOpen,
         .left = program},
        {.name = "a program folder that existed before, empty, stays after a failure",
         .fault = "WriteFile@1",
         .prepare = [&] { CreateDirectoryW(allUsers.programFolder.c_str(), nullptr); },
         .text = "Unable to write to target folder",
         .operation = eOperation::kWrite,
         .object = allUsers.programFile,
         .code = Win32(ERROR_DISK_FULL),
         .left = {.programFolder = true}},
        {.name = "the disk fills while the program is written",
         .fault = "WriteFile@1:short",
         .text = "Unable to write to target folder",
         .operation = eOperation::kWrite,
         .object = allUsers.programFile,
         .code = Win32(ERROR_HANDLE_DISK_FULL)},
        {.name = "the program cannot be written at all",
         .fault = "WriteFile@1",
         .allUsers = false,
         .text = "Unable to write to target folder",
         .operation = eOperation::kWrite,
         .object = userPrograms + L"\\VELK-360\\VELK-360.exe",
         .code = Win32(ERROR_DISK_FULL)},
        {.name = "the program cannot be flushed to the disk",
         .fault = "FlushFileBuffers",
         .text = "Unable to write to target folder",
         .operation = eOperation::kFlush,
         .object = allUsers.programFile,
         .code = Win32(ERROR_IO_DEVICE)},
        {.name = "no shell link object",
         .fault = "CoCreateInstance@1",
         .text = "Unable to create link",
         .operation = eOperation::kSaveShortcut,
         .object = startMenuShortcut,
         .code = HResult(REGDB_E_CLASSNOTREG),
         .left = program},
        {.name = "the link has no IPersistStream",
         .fault = "QueryInterface@1",
         .text = "Unable to create link",
         .operation = eOperation::kSaveShortcut,
         .object = startMenuShortcut,
         .code = HResult(E_NOINTERFACE),
         .left = program},
        {.name = "the desktop shortcut cannot be saved",
         .fault = "Save@2",
         .text = "Unable to create link",
         .operation = eOperation::kSaveShortcut,
         .object = allUsers.desktopShortcut,
         .code = HResult(STG_E_MEDIUMFULL),
         .left = startMenu},
        {.name = "no Windows folder, so no system temporary folder",
         .fault = "GetWindowsDirectory",
         .usbDriver = true,
         .text = "Unable to access temp directory",
         .operation = eOperation::kFind,
         .object = L"the Windows folder",
         .code = Win32(ERROR_PATH_NOT_FOUND),
         .left = shortcuts},
        {.name = "a Windows folder whose path does not fit",
         .fault = "GetWindowsDirectory:long",
         .usbDriver = true,
         .text = "Unable to access temp directory",
         .operation = eOperation::kFind,
         .object = L"the Windows folder",
         .code = Win32(ERROR_INSUFFICIENT_BUFFER),
         .left = shortcuts},
        {.name = "other bytes than the embedded ones found in the copy: it never runs",
         .fault = "WriteFile@4:other",
         .usbDriver = true,
         .text = "Installation data is damaged",
         .operation = eOperation::kCheck,
         .object = driverFolder,
         .left = shortcuts},
        {.name = "no unpredictable name for the program's temporary file",
         .fault = "CoCreateGuid",
         .text = "Unable to write to target folder",
         .operation = eOperation::kMake,
         .object = allUsers.programFile,
         .code = HResult(E_FAIL)},
        {.name = "no unpredictable name for a shortcut's temporary file",
         .fault = "CoCreateGuid@2",
         .text = "Unable to create link",
         .operation = eOperation::kMake,
         .object = startMenuShortcut,
         .code = HResult(E_FAIL),
         .left = program},
        {.name = "no unpredictable name for the driver folder",
         .fault = "CoCreateGuid@3+",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kMake,
         .object = systemTemp,
         .code = HResult(E_FAIL),
         .left = startMenu},
        {.name = "the driver folder cannot be made",
         .fault = "CreateDirectory@2",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kMake,
         .object = driverFolder,
         .code = NtStatus(kAccessDenied),
         .left = startMenu},
        {.name = "the driver folder's name is taken, a DLL planted in it: the folder found there stays",
         .fault = "CoCreateGuid:fixed",
         .prepare =
             [&]
         {
             CreateDirectoryW(kFixedFolder.c_str(), nullptr);
             test::WriteAll(kFixedFolder + L"\\version.dll", "planted");
         },
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kMake,
         .object = kFixedFolder,
         .code = NtStatus(kNameCollision),
         .left = {.programFolder = true, .programFile = true, .startMenuShortcut = true, .driverFolders = 1}},
        {.name = "the disk fills while the driver setup is written: the part and its folder are removed",
         .fault = "WriteFile@3:short",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kWrite,
         .object = driverFolder,
         .code = Win32(ERROR_HANDLE_DISK_FULL),
         .left = startMenu},
        {.name = "a copy that comes out shorter than the image, its write reported whole: it never runs",
         .fault = "WriteFile@3:lying",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Installation data is damaged",
         .operation = eOperation::kCheck,
         .object = driverFolder,
         .left = startMenu},
        {.name = "the driver folder reads back as Wine keeps it, owned by the user: nothing is written in it",
         .fault = "GetSecurityInfo:wine",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kCheck,
         .object = driverFolder,
         .code = Win32(ERROR_INVALID_OWNER),
         .left = startMenu},
        {.name = "the driver folder's own temporary folder reads back owned by the user",
         .fault = "GetSecurityInfo@2:user-owner",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kCheck,
         .object = driverFolder,
         .code = Win32(ERROR_INVALID_OWNER),
         .left = startMenu},
        {.name = "the driver setup cannot be written at all",
         .fault = "WriteFile@3",
         .usbDriver = true,
         .desktopIcon = false,
         .text = "Unable to write to temp directory",
         .operation = eOperation::kWrite,
         .object = driverFolder,
         .code = Win32(ERROR_DISK_FULL),
         .left = startMenu},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        test::RemoveTree(userPrograms);
        if (c.prepare)
            c.prepare();
        faults::Set(c.fault);
        const std::optional<failure::cFailure> failed = test::FailureThrownBy(
            [&] {
                PerformInstallation(
                    {.allUsers = c.allUsers, .usbDriver = c.usbDriver, .desktopIcon = c.desktopIcon});
            });
        faults::Clear();
        ASSERT_TRUE(failed.has_value());
        EXPECT_STREQ(failure::TextOf(failed->Id()), c.text);
        const failure::sCause& cause = failed->Cause();
        EXPECT_EQ(cause.operation, c.operation);
        EXPECT_EQ(cause.object.rfind(c.object, 0), 0u) << test::Narrow(cause.object);
        EXPECT_EQ(cause.code.kind, c.code.kind);
        EXPECT_EQ(cause.code.value, c.code.value) << std::hex << cause.code.value;
        EXPECT_EQ(cause.use, c.use);
        held.Close();
        EXPECT_EQ(test::LeftOnDisk(c.allUsers), c.left);
    }
    test::RemoveTree(userPrograms);
    test::RemoveTree(kFixedFolder);
    test::RemoveTree(allUsers.programFolder);
}

// The copy of the driver setup is removed once the program has ended, or when
// it could not be started at all (the system refused it), which never fails
// the installation.
TEST_F(InstallationSteps, DriverSetupCopyIsRemovedWhenNoLongerNeeded)
{
    const struct
    {
        const char* fault;
        test::sLeftOnDisk left = {};
    } cases[] = {
        {"", {.driverRuns = 1}},
        {"CreateProcess", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([&] { InstallUsbDriver(); }), "");
        faults::Clear();
        EXPECT_EQ(test::LeftOnDisk(true), c.left);
    }
}

// SystemTemp in the Windows folder comes first where it exists (Windows 11),
// Temp there where it does not (as under Wine), or where an elevated
// installation cannot make its folder in SystemTemp.
TEST_F(InstallationSteps, DriverSetupPrefersSystemTemp)
{
    const std::wstring systemTemp = test::KnownFolder(FOLDERID_Windows) + L"\\SystemTemp\\";
    ASSERT_TRUE(CreateDirectoryW(systemTemp.c_str(), nullptr));
    const struct
    {
        const char* name;
        const char* fault;
        std::wstring folder;
    } cases[] = {
        {"SystemTemp exists", "", systemTemp},
        {"no folder can be made in SystemTemp", "CreateDirectory@1", test::SystemTempFolder()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([] { InstallUsbDriver(); }), "");
        faults::Clear();
        EXPECT_EQ(FolderTheDriverRanFrom().rfind(c.folder + facts::kUniquePrefix, 0), 0u)
            << test::Narrow(FolderTheDriverRanFrom());
        EXPECT_EQ(test::List(systemTemp), std::vector<std::wstring>{}) << "left in SystemTemp";
    }
    test::RemoveTree(systemTemp);
}

// At the moment the driver setup program starts, its copy and its folder are
// held: another program can neither write the copy nor rename it or its
// folder, so what was checked is what runs, from where it was checked.
TEST_F(InstallationSteps, DriverSetupCopyAndFolderAreHeldWhileItStarts)
{
    faults::Set("CreateProcess:probe");
    EXPECT_EQ(FailureOf([] { InstallUsbDriver(); }), "");
    faults::Clear();
    const faults::sProcessStart run = faults::LastProcessStart();
    EXPECT_EQ(run.application.rfind(test::SystemTempFolder() + facts::kUniquePrefix, 0), 0u)
        << test::Narrow(run.application);
    EXPECT_FALSE(run.copyOpenedForWriting);
    EXPECT_FALSE(run.copyRenamed);
    EXPECT_FALSE(run.folderRenamed);
    EXPECT_EQ(test::DriverRuns(), 1);
    EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
    EXPECT_EQ(test::LeftOnDisk(true), test::sLeftOnDisk{.driverRuns = 1});
}

// A shortcut that another installation writes at the same moment, or the
// program file that it replaces then (one that went on without the lock;
// under Wine two such replacements refuse each other as access denied), is
// tried again for a while, then given up.
TEST_F(InstallationSteps, ShortcutOrProgramFileInUseIsTriedAgainBriefly)
{
    const struct
    {
        const char* fault;
        const char* text;
        bool startMenuShortcut;
    } cases[] = {
        {"Rename@2:inuse", "", true},
        {"Rename@2+:inuse", "Unable to create link", false},
        {"Rename@1:inuse", "", true},
        {"Rename@1:denied", "", true},
        {"Rename:inuse", "Unable to write to target folder", false},
    };
    const auto paths = InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([] { PerformInstallation({.allUsers = true}); }), c.text);
        faults::Clear();
        EXPECT_EQ(test::Exists(paths.startMenuShortcut), c.startMenuShortcut);
    }
}

// A failed update leaves the installed program as it was, with no
// half-written file beside it.
TEST_F(InstallationSteps, FailedUpdateKeepsTheInstalledProgram)
{
    const auto paths = InstallPaths(true);
    for (const char* fault : {"WriteFile@1:short", "WriteFile@1", "FlushFileBuffers", "Rename"})
    {
        SCOPED_TRACE(fault);
        test::RemoveInstallation();
        CreateDirectoryW(paths.programFolder.c_str(), nullptr);
        test::WriteAll(paths.programFile, "the installed version");
        faults::Set(fault);
        EXPECT_EQ(FailureOf([] { PerformInstallation({.allUsers = true}); }),
                  "Unable to write to target folder");
        faults::Clear();
        EXPECT_EQ(test::FileFacts(paths.programFile), test::ContentFacts("the installed version"));
        EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{facts::kProgramFile});
        EXPECT_FALSE(test::Exists(paths.startMenuShortcut));
    }
}

// Vista has no per-user program files folder, and Wine does not support it:
// the installer uses LocalAppData\Programs, creating it when missing. Any other
// failure of that folder still stops the installation.
TEST_F(InstallationSteps, PerUserProgramFilesFallsBackToLocalAppDataPrograms)
{
    const std::wstring userPrograms = test::LocalPrograms();
    const struct
    {
        const char* fault;
        const char* text;
    } cases[] = {
        {"", ""},                                                              // as Wine answers
        {"GetKnownFolderPath@1:0x80070057", ""},                               // E_INVALIDARG
        {"GetKnownFolderPath@1:0x80070002", ""},                               // ERROR_FILE_NOT_FOUND
        {"GetKnownFolderPath@1:0x80004005", "Unable to create target folder"}, // E_FAIL
        {"GetKnownFolderPath@2", "Unable to create target folder"},            // LocalAppData itself
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        test::RemoveTree(userPrograms);
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([] { PerformInstallation({}); }), c.text);
        faults::Clear();
        const auto paths = InstallPaths(false);
        EXPECT_EQ(test::Exists(paths.programFile), *c.text == '\0');
        if (*c.text == '\0')
        {
            EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut),
                      userPrograms + L"\\VELK-360\\VELK-360.exe");
        }
    }
}

// A damaged application image is refused before anything is written, also
// where the damage shows only in the gzip trailer.
TEST_F(InstallationSteps, DamagedImageIsNeverInstalled)
{
    const std::vector<unsigned char> intact(velk_application_image,
                                            velk_application_image + payload::kApplicationImageSize);
    const size_t size = intact.size();
    const struct
    {
        const char* name;
        size_t offset; // the byte to change, or size for none
        size_t length; // the image length passed
    } cases[] = {
        {"CRC-32 wrong", size - 8, size},         {"ISIZE wrong", size - 3, size},
        {"deflate data changed", size / 2, size}, {"trailer missing", size, size - 8},
        {"cut in the middle", size, size / 2},
    };
    const auto paths = InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        CreateDirectoryW(paths.programFolder.c_str(), nullptr);
        std::vector<unsigned char> damaged = intact;
        if (c.offset < size)
            damaged[c.offset] ^= 0x5A;
        const cHeldEntry folder = cHeldEntry::OpenFolder(paths.programFolder);
        EXPECT_EQ(FailureOf(
                      [&] {
                          WriteApplicationFile(folder, facts::kProgramFile, damaged.data(),
                                               static_cast<std::int32_t>(c.length));
                      }),
                  "Installation data is damaged");
        EXPECT_TRUE(test::List(paths.programFolder).empty());
    }
    const cHeldEntry folder = cHeldEntry::OpenFolder(paths.programFolder);
    EXPECT_EQ(FailureOf(
                  [&] {
                      WriteApplicationFile(folder, facts::kProgramFile, intact.data(),
                                           payload::kApplicationImageSize);
                  }),
              "");
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
}

// The driver setup program runs elevated: it must come from a folder that no
// user can change, owned by Administrators (never by the elevated user's own
// account, which the user's unelevated programs share), that gives nobody but
// SYSTEM and Administrators more than reading. Wine keeps no security
// descriptor on files, so the descriptor given to NtCreateFile for the folder
// is checked, as Windows would keep it.
TEST_F(InstallationSteps, DriverSetupForAllUsersRunsFromAProtectedFolder)
{
    ASSERT_EQ(FailureOf([] { PerformInstallation({.allUsers = true, .usbDriver = true}); }), "");
    const std::wstring folder = FolderTheDriverRanFrom();
    EXPECT_EQ(folder.rfind(test::SystemTempFolder() + facts::kUniquePrefix, 0), 0u);
    EXPECT_EQ(folder.size(), test::SystemTempFolder().size() + 9 + 36 + 1);
    EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));

    // Reading and running, as Windows maps a file's rights: all that anybody
    // but SYSTEM and Administrators may do.
    GENERIC_MAPPING fileRights = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                  FILE_ALL_ACCESS};
    const ACCESS_MASK readAndRun = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    const std::wstring sddl = faults::LastFolderSecurity();
    EXPECT_EQ(sddl.rfind(L"O:BA", 0), 0u) << test::Narrow(sddl);
    const test::sAccess access = test::AccessOf(sddl);
    EXPECT_TRUE(access.protectedDacl);
    EXPECT_EQ(access.otherAces, 0);
    std::vector<std::wstring> trustees;
    for (const auto& [sid, mask] : access.allowed)
    {
        SCOPED_TRACE(test::Narrow(sid));
        trustees.push_back(sid);
        const bool administrativeTrustee = sid == L"S-1-5-18" || sid == L"S-1-5-32-544";
        ACCESS_MASK granted = mask;
        MapGenericMask(&granted, &fileRights);
        if (!administrativeTrustee)
        {
            EXPECT_EQ(granted & ~readAndRun, 0u) << "more than reading and running";
        }
    }
    // SYSTEM, Administrators, and OWNER RIGHTS (reading only); no reader
    // that nobody needs, such as Users.
    EXPECT_EQ(trustees, (std::vector<std::wstring>{L"S-1-5-18", L"S-1-5-32-544", L"S-1-3-4"}));

    // A second installation makes a new folder rather than reusing the first.
    ASSERT_EQ(FailureOf([] { PerformInstallation({.allUsers = true, .usbDriver = true}); }), "");
    EXPECT_NE(FolderTheDriverRanFrom(), folder);
}

// The driver setup program starts in its own folder, with a temporary folder
// of its own there, none of the installer's handles, and an environment of
// the machine's variables alone: nothing that it inherits is the user's, who
// started the installer from a downloads folder with variables of their own
// set (in the installer's environment and in the user's registry), among
// them those that make a shell or managed code run the user's code. The
// installer's own environment stays as it was. What the program unpacked goes
// with its folder; what a process that it left behind still holds stays
// until a later installation finds it stale.
TEST_F(InstallationSteps, DriverSetupStartsInACleanRoom)
{
    const std::wstring downloads = test::KnownFolder(FOLDERID_Profile) + L"\\velk-downloads";
    CreateDirectoryW(downloads.c_str(), nullptr);
    test::SetMachineVariable("VELK_MACHINE_VARIABLE", "set by an administrator");
    // Names that no environment block can carry: one with "=" would set
    // another variable (PATH=X a second PATH), an empty one a hidden one.
    test::SetMachineVariable("PATH=X", "a second search path");
    test::SetMachineVariable("", "the key's default value");
    std::vector<std::wstring> found;
    std::vector<std::wstring> before;
    std::vector<std::wstring> after;
    std::string failure;
    {
        const test::cUsersVariables users(downloads);
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryW(downloads.c_str()));
        before = test::OwnEnvironment();
        failure = FailureOf([] { InstallUsbDriver(); });
        after = test::OwnEnvironment();
        SetCurrentDirectoryW(previous);
        found = users.FoundIn(test::LastDriverEnvironment());
    }
    test::SetMachineVariable("VELK_MACHINE_VARIABLE", "");
    test::SetMachineVariable("PATH=X", "");
    test::SetMachineVariable("", "");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(after, before) << "the installer's own environment changed";
    EXPECT_EQ(found, std::vector<std::wstring>{}) << "the user's variables reached the driver setup";

    const std::vector<std::wstring> environment = test::LastDriverEnvironment();
    const std::wstring windows = test::KnownFolder(FOLDERID_Windows);
    for (const std::wstring& expected : std::vector<std::wstring>{
             L"VELK_MACHINE_VARIABLE=set by an administrator", L"SystemRoot=" + windows})
        EXPECT_NE(std::find(environment.begin(), environment.end(), expected), environment.end())
            << test::Narrow(expected);
    const test::sDriverRun run = test::LastDriverRun();
    EXPECT_EQ(test::Surroundings(run),
              "its folder in the system's temporary folder, working folder its folder, "
              "TEMP its Temp, TMP its Temp");
    EXPECT_EQ(run.path, test::KnownFolder(FOLDERID_System) + L";" + windows + L";" +
                            test::KnownFolder(FOLDERID_System) + L"\\Wbem;" +
                            test::KnownFolder(FOLDERID_System) + L"\\WindowsPowerShell\\v1.0");
    EXPECT_EQ(run.beside, L"Temp");
    for (const std::wstring& entry : environment)
    {
        EXPECT_NE(entry.rfind(L"PATH=X=", 0), 0u) << "a name with = in the block";
        EXPECT_NE(entry.rfind(L"=", 0), 0u) << "an empty name in the block";
    }
    // No standard handle (the test program's own streams are open), and no
    // other handle of the installer's is inherited (which Wine cannot show:
    // the request is checked).
    EXPECT_EQ(test::Narrow(run.handles), "");
    EXPECT_FALSE(faults::LastProcessStart().inheritHandles);
    EXPECT_EQ(test::LeftOnDisk(true), test::sLeftOnDisk{.driverRuns = 1});

    // However the test ends, the lingering process must not outlive it.
    const std::shared_ptr<void> endStandIns(nullptr,
                                            [](void*) { test::EndProcessesNamed(facts::kDriverSetupFile); });
    test::SetMachineVariable("VELK_STANDIN_LINGER_MS", "60000");
    EXPECT_EQ(FailureOf([] { InstallUsbDriver(); }), "");
    test::SetMachineVariable("VELK_STANDIN_LINGER_MS", "");
    // The process runs from the copy, which stays with it.
    EXPECT_EQ(test::LeftOnDisk(true),
              (test::sLeftOnDisk{.driverSetupFiles = 1, .driverFolders = 1, .driverRuns = 2}));
    test::EndProcessesNamed(facts::kDriverSetupFile);
    EXPECT_EQ(FailureOf([] { InstallUsbDriver(); }), "");
    EXPECT_EQ(test::LeftOnDisk(true), test::sLeftOnDisk{.driverRuns = 3});
    test::RemoveTree(downloads);
}

// An administrator may have moved the system's temporary folder with a
// junction: a folder that Windows names is followed (only its owner can make
// a link there), and the driver setup runs from where it leads.
TEST_F(InstallationSteps, SystemTempMovedByALinkIsFollowed)
{
    const std::wstring temp = test::SystemTempFolder().substr(0, test::SystemTempFolder().size() - 1);
    const std::wstring moved = test::KnownFolder(FOLDERID_Windows) + L"\\velk-moved-temp";
    ASSERT_TRUE(MoveFileW(temp.c_str(), moved.c_str())) << GetLastError();
    test::MakeUnixLink(temp, test::UnixPath(moved));
    const std::string failure = FailureOf([] { InstallUsbDriver(); });
    const test::sDriverRun run = test::LastDriverRun();
    test::RemoveUnixLink(temp);
    ASSERT_TRUE(MoveFileW(moved.c_str(), temp.c_str())) << GetLastError();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(run.program.rfind(moved + L"\\VELK-360-", 0), 0u) << test::Narrow(run.program);
    EXPECT_EQ(test::LeftOnDisk(true), test::sLeftOnDisk{.driverRuns = 1});
}

// A link where the program folder must be (the user's own folders, written
// by an installer that runs elevated) is never followed: the installation
// stops, and what the link leads to is untouched.
TEST_F(InstallationSteps, ProgramFolderIsNeverALink)
{
    const std::wstring victim = test::KnownFolder(FOLDERID_Public) + L"\\velk-victim";
    CreateDirectoryW(victim.c_str(), nullptr);
    test::WriteAll(victim + L"\\VELK-360.exe", "precious");
    const auto paths = InstallPaths(false);
    CreateDirectoryW(test::LocalPrograms().c_str(), nullptr);
    test::MakeUnixLink(paths.programFolder, test::UnixPath(victim));
    EXPECT_EQ(FailureOf([] { PerformInstallation({}); }), "Unable to write to target folder");
    test::RemoveUnixLink(paths.programFolder);
    EXPECT_EQ(test::FileFacts(victim + L"\\VELK-360.exe"), test::ContentFacts("precious"));
    EXPECT_EQ(test::List(victim), std::vector<std::wstring>{facts::kProgramFile});
    EXPECT_FALSE(test::Exists(paths.startMenuShortcut));
    test::RemoveTree(victim);
}

// The user's own folders may be links that the user made (here the
// Start-menu folder, leading into a folder of the system's): an installation
// that runs elevated follows none of them below the user's profile folder,
// one with the user's own rights goes where the user sent it.
TEST_F(InstallationSteps, UsersOwnLinksAreFollowedOnlyWithTheUsersRights)
{
    const std::wstring programs = test::KnownFolder(FOLDERID_Programs);
    const std::wstring aside = programs + L"-aside";
    const std::wstring victim = test::KnownFolder(FOLDERID_Windows) + L"\\velk-victim";
    const struct
    {
        const char* name;
        const char* fault;
        const char* text;
    } cases[] = {
        {"elevated", "", "Unable to create target folder"},
        {"with the user's rights", "TokenElevation:limited", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        CreateDirectoryW(victim.c_str(), nullptr);
        ASSERT_TRUE(MoveFileW(programs.c_str(), aside.c_str())) << GetLastError();
        test::MakeUnixLink(programs, test::UnixPath(victim));
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([] { PerformInstallation({}); }), c.text);
        faults::Clear();
        test::RemoveUnixLink(programs);
        ASSERT_TRUE(MoveFileW(aside.c_str(), programs.c_str())) << GetLastError();
        EXPECT_EQ(test::List(victim).size(), *c.text == '\0' ? 1u : 0u);
        test::RemoveTree(victim);
    }
}

// An installation for the current user that runs elevated writes only where
// its user could without the elevation, and finds that out before it writes
// anything: a new folder only where the user may add one (the folder that the
// program folder is made in, and the one that folder is made in where it is
// missing, as in a new profile), a new file only where the user may add one
// (the program folder of an update, the Start menu, the desktop), and a file
// replaced only where the user may delete it (the program file and the
// shortcuts of an update); a right that the installation does not need (to
// add a file where it makes a folder, to remove the program folder) keeps
// nothing from it. What counts is the user's unelevated token (the linked
// token; the token itself where it has none), never the elevated one. The
// user's own registry says where these folders are: a desktop pointed at the
// common Startup folder, outside the user's profile, gets no shortcut that
// would run at every user's logon. Wine runs one user with one token and
// keeps no access lists, so what the user may not do is told to the seam,
// which answers as Windows would.
TEST_F(InstallationSteps, ElevatedForTheCurrentUserWritesOnlyWhereItsUserCould)
{
    const auto paths = InstallPaths(false);
    const std::wstring localAppData = test::KnownFolder(FOLDERID_LocalAppData);
    const std::wstring programs = test::KnownFolder(FOLDERID_Programs);
    const std::wstring desktop = test::KnownFolder(FOLDERID_Desktop);
    const std::wstring startup = test::KnownFolder(FOLDERID_CommonStartup);
    const unsigned long addFolder = FILE_ADD_SUBDIRECTORY;
    const unsigned long addFile = FILE_ADD_FILE;
    const unsigned long remove = DELETE;
    enum eBefore
    {
        kNewProfile,   // no LocalAppData\Programs yet
        kFirstInstall, // LocalAppData\Programs, nothing of ours
        kUpdate,       // an installation there already
    };
    const test::sLeftOnDisk installed{
        .programFolder = true, .programFile = true, .startMenuShortcut = true, .desktopShortcut = true};
    // A right that the user does not have without the elevation, to an entry.
    struct sDenied
    {
        unsigned long rights;
        std::wstring path;
    };
    const char* const kRefused = "Unable to create target folder";
    const struct
    {
        const char* name;
        eBefore before;
        std::vector<sDenied> userMayNot;
        const char* text; // "": installed
        const char* fault = "";
        bool desktopAtStartup = false;
    } cases[] = {
        {"a new profile, every folder open to the user", kNewProfile, {}, ""},
        {"a new profile, the desktop closed to new files: not even LocalAppData\\Programs is made",
         kNewProfile,
         {{addFile, desktop}},
         kRefused},
        {"LocalAppData closed to new folders", kNewProfile, {{addFolder, localAppData}}, kRefused},
        {"LocalAppData closed to new files alone: a folder is all that is made there",
         kNewProfile,
         {{addFile, localAppData}},
         ""},
        {"a first installation, every folder open", kFirstInstall, {}, ""},
        {"the program folder's parent closed to new folders",
         kFirstInstall,
         {{addFolder, test::LocalPrograms()}},
         kRefused},
        {"the Start menu closed to new files", kFirstInstall, {{addFile, programs}}, kRefused},
        {"the Start menu closed to new folders alone: a shortcut is all that is made there",
         kFirstInstall,
         {{addFolder, programs}},
         ""},
        {"the desktop closed to new files", kFirstInstall, {{addFile, desktop}}, kRefused},
        {"the access cannot be read", kFirstInstall, {}, kRefused, "AccessCheck:fails"},
        {"no linked token (UAC off): the token itself is the user's",
         kFirstInstall,
         {{addFile, desktop}},
         kRefused,
         "LinkedToken:none"},
        {"the desktop pointed at the common Startup folder, closed to the user",
         kFirstInstall,
         {{addFile, startup}},
         kRefused,
         "",
         true},
        {"an update, everything open to the user", kUpdate, {}, ""},
        {"an update into a program folder closed to new files",
         kUpdate,
         {{addFile, paths.programFolder}},
         kRefused},
        {"an update of a program file that the user could not replace",
         kUpdate,
         {{remove, paths.programFile}},
         kRefused},
        {"an update of a Start-menu shortcut that the user could not replace",
         kUpdate,
         {{remove, paths.startMenuShortcut}},
         kRefused},
        {"an update of a desktop shortcut that the user could not replace",
         kUpdate,
         {{remove, paths.desktopShortcut}},
         kRefused},
        {"an update, a program folder that the user may not remove: nothing removes it",
         kUpdate,
         {{remove, paths.programFolder}},
         ""},
        {"with the user's own rights nothing is asked",
         kUpdate,
         {},
         "",
         "TokenElevation:limited;AccessCheck:denied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        test::RemoveTree(test::LocalPrograms());
        test::RemoveTree(startup + L"\\" + facts::kShortcutFile);
        if (c.before != kNewProfile)
            CreateDirectoryW(test::LocalPrograms().c_str(), nullptr);
        if (c.before == kUpdate)
        {
            CreateDirectoryW(paths.programFolder.c_str(), nullptr);
            for (const std::wstring& file :
                 {paths.programFile, paths.startMenuShortcut, paths.desktopShortcut})
                test::WriteAll(file, "installed before");
        }
        const std::function<void()> restore =
            c.desktopAtStartup ? test::RedirectShellFolder(HKEY_CURRENT_USER, L"Desktop", startup) : [] {};
        std::string fault = c.fault;
        for (const sDenied& denied : c.userMayNot)
            fault += ";AccessCheck:denied=" + std::to_string(denied.rights) + "@" + test::Narrow(denied.path);
        faults::Set(fault);
        const std::string failure = FailureOf([] { PerformInstallation({.desktopIcon = true}); });
        faults::Clear();
        restore();
        EXPECT_EQ(failure, c.text);
        if (*c.text != '\0')
        {
            // Nothing written: what was there before is all there is.
            EXPECT_EQ(test::Exists(test::LocalPrograms()), c.before != kNewProfile);
            EXPECT_EQ(test::LeftOnDisk(false), c.before == kUpdate ? installed : test::sLeftOnDisk{});
            EXPECT_FALSE(test::Exists(startup + L"\\" + facts::kShortcutFile));
            if (c.before == kUpdate)
            {
                EXPECT_EQ(test::FileFacts(paths.programFile), test::ContentFacts("installed before"));
            }
        }
        else
        {
            EXPECT_EQ(test::LeftOnDisk(false), installed);
        }
    }
    // For all users nothing is asked: the folders are the machine's.
    faults::Set("AccessCheck:denied");
    EXPECT_EQ(FailureOf([] { PerformInstallation({.allUsers = true, .desktopIcon = true}); }), "");
    faults::Clear();
    test::RemoveTree(test::LocalPrograms());
}

// A failure is told with the system's answer to the step that failed: a
// holder that lets go on the way (destroyed, given another value, handed a
// new one, moved over) never changes what GetLastError says, whether its free
// succeeds, sets an error as it succeeds, or fails. Only a Close() that the
// caller asks for tells why it failed.
// A kind of holder whose free does to the last error what a case says.
struct sScriptedFreeTraits
{
    using tValue = int;
    static constexpr int kEmpty = 0;
    static inline DWORD setsError = 0;
    static inline bool succeeds = true;
    static bool IsHeld(int value) { return value != 0; }
    static bool Free(int)
    {
        if (setsError != 0)
            SetLastError(setsError);
        return succeeds;
    }
};

TEST_F(InstallationSteps, HoldersKeepTheLastErrorWhenTheyLetGo)
{
    using cHeld = cOwned<sScriptedFreeTraits>;
    const struct
    {
        const char* name;
        std::function<void()> letGo;
    } ways[] = {
        {"destroyed", [] { const cHeld held(1); }},
        {"given another value",
         []
         {
             cHeld held(1);
             held.Reset(2);
             held.Release();
         }},
        {"handed a new one",
         []
         {
             cHeld held(1);
             *held.Receive() = 0;
         }},
        {"moved over",
         []
         {
             cHeld held(1);
             held = cHeld(2);
             held.Release();
         }},
    };
    const struct
    {
        const char* name;
        DWORD setsError;
        bool succeeds;
    } frees[] = {{"a free that succeeds", 0, true},
                 {"a free that sets an error as it succeeds", ERROR_ACCESS_DENIED, true},
                 {"a free that fails", ERROR_INVALID_HANDLE, false}};
    for (const auto& free : frees)
    {
        sScriptedFreeTraits::setsError = free.setsError;
        sScriptedFreeTraits::succeeds = free.succeeds;
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(free.name) + ", " + way.name);
            SetLastError(ERROR_FILE_NOT_FOUND);
            way.letGo();
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
        SCOPED_TRACE(std::string(free.name) + ", closed");
        cHeld held(1);
        SetLastError(ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(held.Close(), free.succeeds);
        EXPECT_EQ(GetLastError(), free.succeeds ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : free.setsError);
    }
    sScriptedFreeTraits::setsError = 0;
    sScriptedFreeTraits::succeeds = true;
}

// An entry that shows as a reparse point once it is opened is refused for
// that alone, even where its path leads where its name says (as when Windows
// opens a link itself; Wine follows it, which the path comparison refuses).
TEST_F(InstallationSteps, HeldEntriesRefuseWhatShowsAsALink)
{
    const std::wstring folder = test::TempFolder() + L"velk-held";
    CreateDirectoryW(folder.c_str(), nullptr);
    test::WriteAll(folder + L"\\a.txt", "a");
    CreateDirectoryW((folder + L"\\d").c_str(), nullptr);
    const cHeldEntry held = cHeldEntry::OpenFolder(folder);
    ASSERT_TRUE(held.IsValid());
    const struct
    {
        const char* fault;
        bool file;
        bool folder;
    } cases[] = {
        {"", true, true},
        {"GetAttributeTag:reparse=a.txt", false, true},
        {"GetAttributeTag:reparse=d", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        faults::Set(c.fault);
        EXPECT_EQ(held.OpenFileIn(L"a.txt", GENERIC_READ, FILE_SHARE_READ).IsValid(), c.file);
        EXPECT_EQ(held.OpenFolderIn(L"d", FILE_LIST_DIRECTORY, FILE_SHARE_READ).IsValid(), c.folder);
        faults::Clear();
    }
    test::RemoveTree(folder);
}

// A folder that is opened anew to be removed is removed only when it is still
// the folder that was made: one that took its name in between is left alone.
TEST_F(InstallationSteps, FolderOpenedAnewIsRemovedOnlyIfItIsTheSame)
{
    const std::wstring parentPath = test::TempFolder() + L"velk-parent";
    CreateDirectoryW(parentPath.c_str(), nullptr);
    const cHeldEntry parent = cHeldEntry::OpenFolder(parentPath);
    ASSERT_TRUE(parent.IsValid());
    cHeldEntry::sId made;
    {
        const cHeldEntry folder = parent.CreateFolderIn(L"made", nullptr);
        ASSERT_TRUE(folder.IsValid());
        made = folder.Id();
    }
    ASSERT_TRUE(MoveFileW((parentPath + L"\\made").c_str(), (parentPath + L"\\moved").c_str()));
    ASSERT_TRUE(CreateDirectoryW((parentPath + L"\\made").c_str(), nullptr));
    test::WriteAll(parentPath + L"\\made\\theirs.txt", "theirs");
    for (const bool withContents : {false, true})
    {
        EXPECT_FALSE(parent.RemoveFolderIn(L"made", made, withContents));
        EXPECT_TRUE(test::Exists(parentPath + L"\\made\\theirs.txt"));
    }
    test::WriteAll(parentPath + L"\\moved\\ours.txt", "ours");
    // Only when empty, unless asked for with everything in it.
    EXPECT_FALSE(parent.RemoveFolderIn(L"moved", made, false));
    EXPECT_TRUE(test::Exists(parentPath + L"\\moved\\ours.txt"));
    EXPECT_TRUE(parent.RemoveFolderIn(L"moved", made, true));
    EXPECT_FALSE(test::Exists(parentPath + L"\\moved"));
    test::RemoveTree(parentPath);
}

// What the clean-ups remove, decided through the seam where Wine cannot show
// it: the owner and the access list of a folder in the system's temporary
// folder (Wine reports every file as its user's), a reparse point in a
// listing and in an entry once opened (Wine shows a link to a file as the
// file, and follows every link it opens); and names that only look like
// ours. An elevated installation looks in the system's temporary folder, one
// that is not in the user's; both look in the program folder.
TEST_F(InstallationSteps, CleanUpsRemoveOnlyWhatIsTheirs)
{
    const std::string stale = "VELK-360-0A1B2C3D-0000-4000-8000-00000000A0C1";
    const std::string temporary = "VELK-360-0A1B2C3D-0000-4000-8000-00000000A0C2.tmp";
    enum eWhere
    {
        kSystemTemp,
        kUserTemp,
        kProgramFolder
    };
    const struct
    {
        const char* name;
        eWhere where;
        std::string entry;
        std::string fault;
        bool removed;
    } cases[] = {
        {"made by an elevated installation", kSystemTemp, stale, "GetSecurityInfo:admin", true},
        {"Users may write in it", kSystemTemp, stale, "GetSecurityInfo:users-write", false},
        {"Users may change its access list", kSystemTemp, stale, "GetSecurityInfo:users-wdac", false},
        {"it has no access list", kSystemTemp, stale, "GetSecurityInfo:no-dacl", false},
        {"owned by a user", kSystemTemp, stale, "GetSecurityInfo:user-owner", false},
        {"a conditional entry lets Users write", kSystemTemp, stale, "GetSecurityInfo:conditional", false},
        {"listed as a link", kSystemTemp, stale, "GetSecurityInfo:admin;ListFolder:reparse=" + stale, false},
        {"a link once opened", kSystemTemp, stale, "GetSecurityInfo:admin;GetAttributeTag:reparse=" + stale,
         false},
        {"a name with a suffix", kSystemTemp, stale + "-keep", "GetSecurityInfo:admin", false},
        {"a full-width digit in the name", kSystemTemp, stale.substr(0, stale.size() - 1) + "\xEF\xBC\x91",
         "GetSecurityInfo:admin", false},
        {"the user's", kUserTemp, stale, "TokenElevation:limited", true},
        {"the user's, listed as a link", kUserTemp, stale,
         "TokenElevation:limited;ListFolder:reparse=" + stale, false},
        {"the user's, a link once opened", kUserTemp, stale,
         "TokenElevation:limited;GetAttributeTag:reparse=" + stale, false},
        {"a temporary program file", kProgramFolder, temporary, "", true},
        {"a temporary program file listed as a link", kProgramFolder, temporary,
         "ListFolder:reparse=" + temporary, false},
        {"a temporary program file that is a link once opened", kProgramFolder, temporary,
         "GetAttributeTag:reparse=" + temporary, false},
        {"a full-width digit in a temporary file's name", kProgramFolder,
         temporary.substr(0, temporary.size() - 5) + "\xEF\xBC\x91.tmp", "", false},
        {"a temporary file's name with another extension", kProgramFolder,
         temporary.substr(0, temporary.size() - 4) + ".dat", "", false},
        {"a temporary file's name with more after it", kProgramFolder, temporary + "2", "", false},
        {"a temporary file's name of 36 hexadecimal digits without dashes", kProgramFolder,
         "VELK-360-0A1B2C3D000040008000000000000000A0C2.tmp", "", false},
        // Names that earlier installers gave, which a person may give too.
        {"a user's own VLKCAFE.tmp", kProgramFolder, "VLKCAFE.tmp", "", false},
        {"a user's own vlk1.TMP", kProgramFolder, "vlk1.TMP", "", false},
    };
    const auto paths = InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        std::wstring entry;
        switch (c.where)
        {
        case kSystemTemp:
        case kUserTemp:
            entry = (c.where == kSystemTemp ? test::SystemTempFolder() : test::TempFolder()) +
                    test::Widen(c.entry);
            CreateDirectoryW(entry.c_str(), nullptr);
            test::WriteAll(entry + L"\\" + facts::kDriverSetupFile, "a copy");
            break;
        case kProgramFolder:
            entry = paths.programFolder + L"\\" + test::Widen(c.entry);
            CreateDirectoryW(paths.programFolder.c_str(), nullptr);
            test::WriteAll(entry, "a part");
            break;
        }
        faults::Set(c.fault);
        EXPECT_EQ(FailureOf([&] { PerformInstallation({.allUsers = c.where != kUserTemp}); }), "");
        faults::Clear();
        EXPECT_NE(test::Exists(entry), c.removed);
        test::RemoveTree(entry);
    }
}

// What a driver setup left in its folder goes with the folder, links included:
// a link is removed itself, never what it leads to. Windows opens a link
// itself, which the seam shows (a plain entry listed and opened as a reparse
// point); Wine follows every link that it opens, so a real link (a Unix
// symbolic link, shown as a reparse point) stays there, with its folder, and
// what it leads to is untouched.
TEST_F(InstallationSteps, LinksInADriverFolderAreRemovedThemselves)
{
    const std::wstring stale = test::SystemTempFolder() + L"VELK-360-0A1B2C3D-0000-4000-8000-00000000A0D1";
    const std::wstring victim = test::KnownFolder(FOLDERID_Public) + L"\\velk-victim";
    const struct
    {
        const char* name;
        std::function<void(const std::wstring&)> make;
        std::string fault;
        bool removed;
    } cases[] = {
        {"a link to a file, as Windows opens it",
         [](const std::wstring& at) { test::WriteAll(at, "a link"); },
         "ListFolder:reparse=link;GetAttributeTag:reparse=link", true},
        {"a junction, as Windows opens it",
         [](const std::wstring& at) { CreateDirectoryW(at.c_str(), nullptr); },
         "ListFolder:reparse=link;GetAttributeTag:reparse=link", true},
        {"a link to a folder elsewhere, as Wine opens it",
         [&](const std::wstring& at) { test::MakeUnixLink(at, test::UnixPath(victim)); }, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        CreateDirectoryW(victim.c_str(), nullptr);
        test::WriteAll(victim + L"\\precious.txt", "precious");
        CreateDirectoryW(stale.c_str(), nullptr);
        CreateDirectoryW((stale + L"\\Temp").c_str(), nullptr);
        test::WriteAll(stale + L"\\Temp\\unpacked.ini", "unpacked");
        c.make(stale + L"\\Temp\\link");
        faults::Set("GetSecurityInfo:admin;" + c.fault);
        EXPECT_EQ(FailureOf([] { PerformInstallation({.allUsers = true}); }), "");
        faults::Clear();
        EXPECT_NE(test::Exists(stale), c.removed);
        EXPECT_EQ(test::List(victim), std::vector<std::wstring>{L"precious.txt"});
        test::RemoveTree(stale);
        test::RemoveTree(victim);
    }
}

// The long-path forms of paths that the held entries and the re-launch
// read: a path on a drive, on a share, and a volume's own name.
TEST_F(InstallationSteps, LongPathFormsAreReadBothWays)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* longForm;
    } cases[] = {
        {L"C:\\Program Files\\VELK-360", L"\\\\?\\C:\\Program Files\\VELK-360"},
        {L"\\\\server\\share\\VELK-360", L"\\\\?\\UNC\\server\\share\\VELK-360"},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x",
         L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(test::Narrow(c.path));
        EXPECT_EQ(ToLongPathForm(c.path), c.longForm);
        EXPECT_EQ(FromLongPathForm(c.longForm), c.path);
    }
    EXPECT_EQ(ToLongPathForm(L"relative\\path"), L"relative\\path");
}

// The installation lock is shared by every user's installations: an
// unelevated one must be able to wait on the lock of an elevated one and to
// release it, and no user but SYSTEM and Administrators may change it. Wine
// runs one user, but keeps the descriptor, which is read back here.
TEST_F(InstallationSteps, InstallationLockLetsUsersWaitAndReleaseOnly)
{
    const cInstallationLock lock;
    ASSERT_TRUE(lock.IsOwned());
    const cHandle mutex(OpenMutexW(READ_CONTROL, FALSE, cInstallationLock::kName));
    ASSERT_TRUE(mutex.IsValid()) << "the lock's mutex cannot be opened by its name";
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(mutex.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* sddl = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &sddl, nullptr);
    const test::sAccess access = test::AccessOf(sddl != nullptr ? sddl : L"");
    LocalFree(sddl);
    LocalFree(descriptor);

    const ACCESS_MASK changing = DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | 0x0000FFFE;
    ACCESS_MASK users = 0;
    for (const auto& [sid, mask] : access.allowed)
    {
        SCOPED_TRACE(test::Narrow(sid));
        if (sid == L"S-1-5-11") // Authenticated Users
            users = mask;
        else
            EXPECT_TRUE(sid == L"S-1-5-18" || sid == L"S-1-5-32-544") << "an entry for another trustee";
    }
    EXPECT_EQ(users & (SYNCHRONIZE | MUTEX_MODIFY_STATE),
              static_cast<ACCESS_MASK>(SYNCHRONIZE | MUTEX_MODIFY_STATE))
        << "users cannot wait on the lock and release it";
    EXPECT_EQ(users & changing & ~MUTEX_MODIFY_STATE, 0u) << "users may change the lock";
}

// A program folder that another installation opens for removal at that
// moment (its own, made and left empty after a failure) is waited for
// briefly; one that stays open so is in use.
TEST_F(InstallationSteps, AProgramFolderOpenForRemovalIsWaitedForBriefly)
{
    const auto paths = InstallPaths(true);
    const struct
    {
        const char* fault;
        const char* text;
    } cases[] = {
        {"OpenFolder@1", ""},
        {"OpenFolder", "Unable to write to target folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
        faults::Set(c.fault);
        const std::optional<failure::cFailure> failed = test::FailureThrownBy(
            [] {
                PerformInstallation({true, false, false});
            });
        faults::Clear();
        EXPECT_EQ(failed ? failure::TextOf(failed->Id()) : "", std::string(c.text));
        if (failed)
        {
            EXPECT_EQ(failed->Cause().operation, eOperation::kOpen);
            EXPECT_EQ(failed->Cause().object, paths.programFolder);
            EXPECT_EQ(failed->Cause().code, NtStatus(static_cast<long>(0xC0000043L)));
        }
        EXPECT_EQ(test::Exists(paths.programFile), !failed.has_value());
    }
}

// The program folder that the plan found stays where it is for as long as
// the plan holds it, through the installation's wait for the lock and its
// writes: a move of it (by a program of the user's, say) is refused, so that
// the program file and its temporary file never go where the shortcuts do
// not lead, and nothing is left in a folder moved away. Another
// installation that holds it too does not stop this one.
TEST_F(InstallationSteps, TheProgramFolderThatThePlanHoldsCannotBeMoved)
{
    const auto paths = InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, "the installed version");
    const std::wstring moved = paths.programFolder + L".moved";
    {
        const cInstallationPlan plan({true, false, false}, false);
        ASSERT_TRUE(plan.ExistingProgramFolder().IsValid());
        const cInstallationPlan another({true, false, false}, false);
        EXPECT_FALSE(MoveFileW(paths.programFolder.c_str(), moved.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(FailureOf([] { PerformInstallation({true, false, false}); }), "");
    }
    EXPECT_FALSE(test::Exists(moved));
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::List(paths.programFolder), std::vector<std::wstring>{L"VELK-360.exe"});
    EXPECT_TRUE(MoveFileW(paths.programFolder.c_str(), moved.c_str())) << "still held after the plan";
}

} // namespace
