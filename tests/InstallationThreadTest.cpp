// The installation thread: the elevated re-launch (this test program plays the
// elevated installer, see TestMain.cpp), the in-process path, and the one
// completion event that every outcome ends with.
#include "install/thread/cInstallationThread.h"

#include <wx/frame.h>

#include <shellapi.h>

#include "Facts.h"
#include "install/elevation/ElevatedCopy.h"
#include "install/elevation/cReportChannel.h"
#include "install/files/Names.h"
#include "install/holders/cHandle.h"
#include "install/plan/Installation.h"
#include "support/EventPump.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>

namespace
{
// What the window saw of the installation.
struct sOutcome
{
    int events = 0;
    bool onMainThread = true;
    std::string error;     // g_installationError as the handler read it
    failure::sCause cause; // g_installationFailure's cause as the handler read it
    HWND window = nullptr;
};

// Starts one installation thread for a hidden window and collects its events:
// waits for the first one, then a little longer to make sure no second comes.
sOutcome Install(bool allUsers, bool usbDriver, bool desktopIcon)
{
    g_installationError.clear();
    g_installationFailure.reset();
    auto outcome = std::make_shared<sOutcome>();
    auto* window = new wxFrame(nullptr, wxID_ANY, "target");
    window->Bind(EVT_INSTALLATION_DONE,
                 [outcome](wxThreadEvent& event)
                 {
                     ++outcome->events;
                     outcome->onMainThread = outcome->onMainThread && wxThread::IsMain();
                     outcome->error = g_installationError;
                     outcome->cause =
                         g_installationFailure ? g_installationFailure->Cause() : failure::sCause();
                     EXPECT_EQ(event.GetId(), wxID_ANY);
                 });
    outcome->window = static_cast<HWND>(window->GetHandle());
    auto* thread = new cInstallationThread(
        window, {.allUsers = allUsers, .usbDriver = usbDriver, .desktopIcon = desktopIcon});
    EXPECT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    EXPECT_TRUE(test::PumpUntil([&] { return outcome->events > 0; }, 120000)) << "no completion event";
    test::Pump(500);
    delete window;
    return *outcome;
}

// An installation thread that tells when it has ended, after its last write
// of g_installationError: only then may a test read that text without an event.
class cObservedThread : public cInstallationThread
{
public:
    cObservedThread(wxWindow* window, std::shared_ptr<std::atomic<bool>> ended)
        : cInstallationThread(window, {.allUsers = true}), m_ended(std::move(ended))
    {
    }

protected:
    void OnExit() override { m_ended->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_ended;
};

// The re-launch as the shell was asked for it: this very program with the
// "runas" verb; the consent prompt owned by the window, so that it comes to
// the front; the file not checked by the attachment manager again (a
// downloaded installer would prompt twice); no error box. Wine shows no
// consent prompt and has no zone checks, so the request itself is checked.
void ExpectRelaunchOwnedBy(HWND window)
{
    const faults::sShellExecute run = faults::LastShellExecute();
    EXPECT_EQ(run.verb, L"runas");
    EXPECT_EQ(run.file, test::ThisProgram());
    EXPECT_EQ(run.owner, window);
    // Its working folder is not the user's (the installer's own, a downloads
    // folder, say), but the system folder.
    EXPECT_EQ(run.directory, test::KnownFolder(FOLDERID_System));
    const unsigned long mask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    EXPECT_EQ(run.mask & mask, mask);
}

// Whether two paths name the same file (one may be the other's short form).
bool SameFile(const std::wstring& a, const std::wstring& b)
{
    BY_HANDLE_FILE_INFORMATION infoA = {}, infoB = {};
    const cHandle fileA(CreateFileW(a.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr));
    const cHandle fileB(CreateFileW(b.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr));
    return GetFileInformationByHandle(fileA.Get(), &infoA) &&
           GetFileInformationByHandle(fileB.Get(), &infoB) &&
           infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

// As Windows keeps the driver setup folder's security, and names a file of a
// long path (+security, +longpaths).
class InstallationThread : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Reset("+security;+longpaths");
        test::RemoveInstallation();
    }
    void TearDown() override { faults::Reset(); }
};

TEST_F(InstallationThread, RelaunchesElevatedWithTheChosenSwitches)
{
    const struct
    {
        bool usbDriver;
        bool desktopIcon;
        const char* parameters;
    } cases[] = {
        {false, false, "-installglobal"},
        {false, true, "-installglobal -desktopicon"},
        {true, false, "-installglobal -usbdriver"},
        {true, true, "-installglobal -usbdriver -desktopicon"},
    };
    const test::cElevatedChild child;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameters);
        child.Forget();
        const sOutcome outcome = Install(true, c.usbDriver, c.desktopIcon);
        EXPECT_EQ(child.Parameters(), c.parameters);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, "");
        ExpectRelaunchOwnedBy(outcome.window);
    }
}

// Each failure of the re-launch with its text and its cause; a copy that
// failed hands its own failure and cause back through the report channel,
// which the window's process shows as the cause of "Installation process
// failed" (its exit code is all that is known where it reported nothing).
// Only a reported success counts: a copy that ends with exit code 0 and
// says nothing, as one killed by a signal does under Wine, has failed.
TEST_F(InstallationThread, ElevatedFailuresGiveTheirTextsAndCauses)
{
    using failure::eOperation;
    using test::eChildReport;
    const failure::sCause reported = test::ReportedFailure().Cause();
    const struct
    {
        const char* name;
        int exitCode;
        const char* fault;
        bool childRuns;
        const char* text;
        eOperation operation;
        failure::sSystemCode code = {};
        eChildReport report = eChildReport::kOutcome;
    } cases[] = {
        {"elevated process fails and reports why", 1, "", true, "Installation process failed",
         reported.operation, reported.code, eChildReport::kFailure},
        {"elevated process exits with 0, but reports a failure", 0, "", true, "Installation process failed",
         reported.operation, reported.code, eChildReport::kFailure},
        {"elevated process exits with 0, reporting nothing",
         0,
         "",
         true,
         "Installation process failed",
         eOperation::kElevate,
         {failure::eCode::kExitCode, 0},
         eChildReport::kNothing},
        {"elevated process killed by a signal (exit code 0 under Wine)",
         0,
         "",
         true,
         "Installation process failed",
         eOperation::kElevate,
         {failure::eCode::kExitCode, 0},
         eChildReport::kKilled},
        {"elevated process exits with 1, saying nothing",
         1,
         "",
         true,
         "Installation process failed",
         eOperation::kElevate,
         {failure::eCode::kExitCode, 1}},
        {"elevated process exits with 7",
         7,
         "",
         true,
         "Installation process failed",
         eOperation::kElevate,
         {failure::eCode::kExitCode, 7}},
        {"no report channel could be made for it", 0, "CoCreateGuid", false,
         "Unable to switch to admin rights", eOperation::kMake, failure::HResult(E_FAIL)},
        {"user declines the prompt", 0, "ShellExecuteEx", false, "Unable to switch to admin rights",
         eOperation::kElevate, failure::Win32(ERROR_CANCELLED)},
        {"started without a process handle", 0, "ShellExecuteEx:nohandle", false,
         "Unable to switch to admin rights", eOperation::kElevate, failure::Win32(ERROR_INVALID_HANDLE)},
        {"exit code unreadable", 0, "GetExitCodeProcess", true, "Unable to switch to admin rights",
         eOperation::kElevate, failure::Win32(ERROR_ACCESS_DENIED)},
        {"own path unknown", 0, "GetModuleFileName", false, "Unable to find installation process",
         eOperation::kFind, failure::Win32(ERROR_FILE_NOT_FOUND)},
        {"own path cut short", 0, "GetModuleFileName:cut", false, "Unable to find installation process",
         eOperation::kFind, failure::Win32(ERROR_INSUFFICIENT_BUFFER)},
        {"own file not held since the start (another program had it open for writing)", 0, "OpenRunningFile",
         false, "Unable to find installation process", eOperation::kOpen,
         failure::Win32(ERROR_SHARING_VIOLATION)},
        // Held, but the system cannot name the held file (its folder was
        // named once at the start, by the first call).
        {"own file held but not named", 0, "GetFinalPathName@2", false, "Unable to find installation process",
         eOperation::kOpen, failure::Win32(ERROR_ACCESS_DENIED)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const test::cElevatedChild child(c.exitCode, false, c.report);
        faults::Set(c.fault);
        HoldRunningFile();
        const sOutcome outcome = Install(true, true, true);
        faults::Clear();
        HoldRunningFile();
        EXPECT_EQ(child.Started(), c.childRuns);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, c.text);
        EXPECT_EQ(outcome.cause.operation, c.operation);
        EXPECT_EQ(outcome.cause.code, c.code) << std::hex << outcome.cause.code.value;
        const bool reports = c.report == eChildReport::kFailure;
        EXPECT_EQ(outcome.cause.reported.has_value(), reports);
        if (reports)
        {
            EXPECT_EQ(outcome.cause.reported, failure::eFailure::kWriteTargetFailed);
            EXPECT_EQ(outcome.cause.object, reported.object);
            EXPECT_EQ(outcome.cause.holder.file, reported.holder.file);
            EXPECT_EQ(outcome.cause.holder.title, reported.holder.title);
            EXPECT_TRUE(outcome.cause.use == failure::eUse::kRunning && outcome.cause.holderRunsIt);
        }
    }
}

// The channel takes its record only from the copy that this process started:
// another program that connects first, and writes a failure of its own, is
// let go unheard, and the copy's own record comes through after it.
TEST_F(InstallationThread, OnlyTheStartedCopyIsHeard)
{
    for (const bool childReports : {true, false})
    {
        SCOPED_TRACE(childReports ? "the copy reports" : "the copy reports nothing");
        const test::cElevatedChild child(
            1, true, childReports ? test::eChildReport::kFailure : test::eChildReport::kNothing);
        // Another program of the user's, while the copy waits.
        std::thread other(
            [&]
            {
                for (int i = 0; i < 6000 && !child.Started(); ++i)
                    Sleep(10);
                const failure::sCause forged(failure::eOperation::kWrite, L"C:\\forged.txt",
                                             failure::Win32(ERROR_DISK_FULL));
                cReportChannel::Send(child.ReportChannel(),
                                     {failure::cFailure(failure::eFailure::kCreateLinkFailed, forged)});
                child.Release();
            });
        const sOutcome outcome = Install(true, false, false);
        other.join();
        EXPECT_EQ(outcome.error, "Installation process failed");
        EXPECT_NE(outcome.cause.object, L"C:\\forged.txt");
        EXPECT_EQ(outcome.cause.reported.has_value(), childReports);
    }
}

// A program that connects to the channel and closes its end again before the
// window's process listens (while the copy is being started) does not end
// the listening: the copy's success still counts.
TEST_F(InstallationThread, AClientThatConnectsAndClosesFirstIsLetGo)
{
    const test::cElevatedChild child;
    faults::Set("ShellExecuteEx:connectfirst");
    const sOutcome outcome = Install(true, false, false);
    faults::Clear();
    EXPECT_EQ(child.Parameters(), "-installglobal");
    EXPECT_EQ(outcome.error, "");
}

// Only SYSTEM and Administrators may write the channel. Its owner, the
// window's user, whose unelevated programs may be hostile, could otherwise
// change its access list (an owner may, unless OWNER RIGHTS says otherwise)
// and then write. Under Wine every process holds Administrators, so no
// access check tells; the descriptor that the pipe was made with is checked.
TEST_F(InstallationThread, OnlyAdministratorsMayWriteTheChannel)
{
    const cReportChannel channel;
    ASSERT_TRUE(channel.IsOpen());
    const std::wstring sddl = faults::LastPipeSecurity();
    SCOPED_TRACE(test::Narrow(sddl));
    const test::sAccess access = test::AccessOf(sddl);
    EXPECT_TRUE(access.protectedDacl);
    EXPECT_EQ(access.otherAces, 0);
    const ACCESS_MASK changing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    bool ownerRights = false;
    for (const auto& [sid, mask] : access.allowed)
    {
        SCOPED_TRACE(test::Narrow(sid));
        ownerRights = ownerRights || sid == L"S-1-3-4";
        if (sid != L"S-1-5-18" && sid != L"S-1-5-32-544")
        {
            EXPECT_EQ(mask & changing, 0u);
        }
    }
    EXPECT_TRUE(ownerRights) << "no OWNER RIGHTS entry: the owner may change the access list";
}

// Another program that guessed the channel's name (here: knew it) and made a
// pipe of that name first gets nothing: the channel is made only as the
// first instance of its name, so no copy is started. Wine makes a second
// instance all the same; +pipes refuses it, as Windows does.
TEST_F(InstallationThread, AChannelNameTakenFirstStartsNoCopy)
{
    const test::cElevatedChild child;
    faults::Set("+pipes;CoCreateGuid:fixed");
    const std::wstring pipe = L"\\\\.\\pipe\\" + names::NewUniqueName();
    const cHandle squatter(CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_INBOUND,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                            PIPE_UNLIMITED_INSTANCES, 0, 4096, 0, nullptr));
    ASSERT_TRUE(squatter.IsValid());
    const sOutcome outcome = Install(true, false, false);
    faults::Reset("+security;+longpaths");
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(outcome.error, "Unable to switch to admin rights");
    EXPECT_EQ(outcome.cause.operation, failure::eOperation::kMake);
    EXPECT_EQ(outcome.cause.object, pipe);
    EXPECT_EQ(outcome.cause.code, failure::Win32(ERROR_ACCESS_DENIED));
}

// The level at which a pipe's server may act as a client that opened it with
// `flags`, as Windows grants it: impersonation, unless the client says
// otherwise (Wine ignores what it says).
SECURITY_IMPERSONATION_LEVEL LevelGranted(unsigned long flags)
{
    if ((flags & SECURITY_SQOS_PRESENT) == 0)
        return SecurityImpersonation;
    return static_cast<SECURITY_IMPERSONATION_LEVEL>((flags >> 16) & 3);
}

// The copy reports anonymously: whoever made the pipe that it reports to
// cannot act as the elevated copy.
TEST_F(InstallationThread, TheCopyReportsAnonymously)
{
    const std::wstring name = names::NewUniqueName();
    const cHandle server(CreateNamedPipeW((L"\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_INBOUND,
                                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 4096,
                                          0, nullptr));
    ASSERT_TRUE(server.IsValid());
    cReportChannel::Send(name, cReportChannel::Success());
    EXPECT_EQ(LevelGranted(faults::LastPipeOpenFlags()), SecurityAnonymous);
}

TEST_F(InstallationThread, InstallsInProcessForTheCurrentUser)
{
    const test::cElevatedChild child;
    const sOutcome outcome = Install(false, false, true);
    EXPECT_EQ(outcome.events, 1);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.error, "");
    const auto paths = test::InstallPaths(false);
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    EXPECT_FALSE(child.Started()); // no elevated process
}

TEST_F(InstallationThread, InProcessFailuresGiveTheStepsTextOrANonEmptyOne)
{
    const struct
    {
        const char* fault;
        const char* text;
    } cases[] = {
        {"CoCreateInstance", "Unable to create link"},
        {"WriteFile@1:short", "Unable to write to target folder"},
        {"WriteFile@1:bad_alloc", "Installation failed unexpectedly"},
        {"WriteFile@1:int", "Installation failed unexpectedly"},
        {"WriteFile@1:empty", "Installation failed unexpectedly"},
        {"WriteFile@1:noid", "Installation failed unexpectedly"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        faults::Set(c.fault);
        const sOutcome outcome = Install(false, false, false);
        faults::Clear();
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, c.text);
    }
}

// For the current user the installation runs in this process, and the
// driver setup step, when this process is not elevated, in an elevated copy
// of the installer. A failure of that step (its exit code names which) fails
// the installation with its text, and so does a copy that did not report its
// success; what the driver setup program does, even its consent prompt
// declined, never counts.
TEST_F(InstallationThread, DriverSetupForTheCurrentUserRunsInAnElevatedCopy)
{
    const struct
    {
        const char* name;
        int exitCode;
        const char* fault;
        bool childRuns;
        const char* text;
        test::eChildReport report = test::eChildReport::kOutcome;
    } cases[] = {
        {"the driver step succeeds", 0, "", true, ""},
        {"the copy ends with 0 without reporting", 0, "", true, "Installation process failed",
         test::eChildReport::kNothing},
        {"the copy is killed by a signal (exit code 0 under Wine)", 0, "", true,
         "Installation process failed", test::eChildReport::kKilled},
        {"the copy could not write its file", 3, "", true, "Unable to write to temp directory"},
        {"the copy found its data damaged", 4, "", true, "Installation data is damaged"},
        {"the copy found no system temporary folder", 2, "", true, "Unable to access temp directory"},
        {"the copy failed otherwise", 1, "", true, "Installation process failed"},
        {"the copy ended with a code of nobody's", 77, "", true, "Installation process failed"},
        {"the copy ended with the code after the last of ours", 5, "", true, "Installation process failed"},
        {"the prompt is declined", 0, "ShellExecuteEx", false, ""},
        {"the elevation cannot be read: taken as none", 0, "TokenElevation", true, ""},
        {"started without a handle", 0, "ShellExecuteEx:nohandle", false, ""},
    };
    const auto paths = test::InstallPaths(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        const test::cElevatedChild child(c.exitCode, false, c.report);
        // The row's fault first: the first fault that names a call counts.
        faults::Set(std::string(c.fault) + ";TokenElevation:limited");
        const sOutcome outcome = Install(false, true, false);
        faults::Clear();
        EXPECT_EQ(outcome.error, c.text);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_EQ(child.Parameters(), c.childRuns ? "-installdriver" : "<not started>");
        ExpectRelaunchOwnedBy(outcome.window);
        EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
        EXPECT_EQ(test::DriverRuns(), 0) << "the driver setup ran in this process";
    }
}

// An unattended installation for all users never starts an elevated copy
// for its driver setup step, which would ask a person: without
// administrator rights it runs the step itself, which then fails.
TEST_F(InstallationThread, AllUsersNeverStartsACopyForTheDriverSetup)
{
    const test::cElevatedChild child;
    faults::Set("TokenElevation:limited;CreateDirectory@2");
    const std::string failure =
        test::FailureOf([] { PerformInstallation({.allUsers = true, .usbDriver = true}); });
    faults::Clear();
    EXPECT_EQ(failure, "Unable to write to temp directory");
    EXPECT_FALSE(child.Started());
}

// An installer that runs elevated already (started "as administrator") runs
// the driver setup step itself: no copy, no second prompt.
TEST_F(InstallationThread, DriverSetupOfAnElevatedInstallerRunsInItsProcess)
{
    const test::cElevatedChild child;
    const sOutcome outcome = Install(false, true, false);
    EXPECT_EQ(outcome.error, "");
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(test::DriverRuns(), 1);
    EXPECT_EQ(test::LastDriverRun().program.rfind(test::SystemTempFolder() + facts::kUniquePrefix, 0), 0u);
}

// Holds `program` as the running file, as when the program was started from
// that path.
void RunFrom(const std::wstring& program)
{
    faults::Set("GetModuleFileName:as=" + test::Narrow(program));
    HoldRunningFile();
    faults::Clear();
}

// The running file is started again exactly, whatever its path: Wine's shell
// expands %VARIABLES% in it (a program of that name elsewhere would run
// elevated), and Windows' shell takes no path longer than MAX_PATH. The
// short form serves both; where no form of the path reads as it stands, the
// installation says so and starts nothing.
TEST_F(InstallationThread, RelaunchStartsExactlyTheRunningFile)
{
    const std::wstring base = test::KnownFolder(FOLDERID_Public) + L"\\";
    std::wstring deep = base + L"velk-deep";
    for (int i = 0; i < 5; ++i)
        deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    // The program's path exactly MAX_PATH characters long, which the shell
    // may not take as it is.
    const std::wstring exact =
        base + L"velk-" + std::wstring(MAX_PATH - base.size() - 5 - std::wcslen(L"\\velk_tests.exe"), L'x');
    const struct
    {
        const char* name;
        std::wstring folder;
        const char* text;
    } cases[] = {
        {"a path of exactly 260 characters", exact, ""},
        {"a folder named %USERNAME%", base + L"%USERNAME%", ""},
        {"a folder whose name holds %TEMP%", base + L"setup %TEMP% files", ""},
        {"a path of more than 260 characters", deep, ""},
        {"a folder named %TEMP%, whose short form is its name", base + L"%TEMP%",
         "Unable to find installation process"},
    };
    const test::cElevatedChild child;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        child.Forget();
        const std::wstring copy = c.folder + L"\\velk_tests.exe";
        for (size_t at = 0; at != std::wstring::npos;)
        {
            at = c.folder.find(L'\\', at + 1);
            CreateDirectoryW((L"\\\\?\\" + c.folder.substr(0, at)).c_str(), nullptr);
        }
        ASSERT_TRUE(CopyFileW(test::ThisProgram().c_str(), (L"\\\\?\\" + copy).c_str(), FALSE))
            << GetLastError();
        // Where the shell would read the path as another one, a program of
        // the same name lies there.
        wchar_t expanded[2048];
        ExpandEnvironmentStringsW(copy.c_str(), expanded, 2048);
        const std::wstring decoyFolder =
            std::wstring(expanded).substr(0, std::wstring(expanded).rfind(L'\\'));
        const bool decoy = copy != expanded && CreateDirectoryW(decoyFolder.c_str(), nullptr) &&
                           CopyFileW(test::ThisProgram().c_str(), expanded, FALSE);

        RunFrom(copy);
        const sOutcome outcome = Install(true, false, false);
        HoldRunningFile();
        EXPECT_EQ(outcome.error, c.text);
        if (*c.text == '\0')
        {
            EXPECT_EQ(child.Parameters(), "-installglobal");
            EXPECT_LT(faults::LastShellExecute().file.size(), static_cast<size_t>(MAX_PATH));
            EXPECT_TRUE(SameFile(child.Program(), L"\\\\?\\" + copy)) << test::Narrow(child.Program());
        }
        else
        {
            EXPECT_FALSE(child.Started());
        }
        if (decoy)
            test::RemoveTree(decoyFolder);
        DeleteFileW((L"\\\\?\\" + copy).c_str());
    }
    test::RemoveTree(base + L"%USERNAME%");
    test::RemoveTree(base + L"setup %TEMP% files");
    test::RemoveTree(base + L"%TEMP%");
    test::RemoveTree(exact);
    test::RemoveTree(L"\\\\?\\" + base + L"velk-deep");
}

// Started through a link to its folder (a downloads folder that its user made
// a junction) that a program of the user's points elsewhere while the window
// is open: the re-launch starts the held file, named by its handle, and
// nothing that lies where the path leads now.
TEST_F(InstallationThread, RelaunchStartsTheHeldFileWhereverItsPathLeadsNow)
{
    const std::wstring base = test::KnownFolder(FOLDERID_Public) + L"\\velk-link";
    const std::wstring link = base + L"\\downloads";
    CreateDirectoryW(base.c_str(), nullptr);
    for (const wchar_t* folder : {L"\\real", L"\\decoy"})
    {
        CreateDirectoryW((base + folder).c_str(), nullptr);
        ASSERT_TRUE(
            CopyFileW(test::ThisProgram().c_str(), (base + folder + L"\\velk_tests.exe").c_str(), FALSE));
    }
    test::MakeUnixLink(link, test::UnixPath(base + L"\\real"));
    RunFrom(link + L"\\velk_tests.exe");
    test::RemoveUnixLink(link);
    test::MakeUnixLink(link, test::UnixPath(base + L"\\decoy"));

    const test::cElevatedChild child;
    const sOutcome outcome = Install(true, false, false);
    HoldRunningFile();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(child.Parameters(), "-installglobal");
    EXPECT_EQ(faults::LastShellExecute().file, base + L"\\real\\velk_tests.exe");
    EXPECT_TRUE(SameFile(child.Program(), base + L"\\real\\velk_tests.exe")) << test::Narrow(child.Program());
    test::RemoveTree(base);
}

// A window destroyed while the worker still waits for the elevated process is
// never sent the completion event.
TEST_F(InstallationThread, WindowDestroyedWhileWaitingIsNotReached)
{
    const test::cElevatedChild child(5, true);
    g_installationError.clear();
    g_installationFailure.reset();

    auto events = std::make_shared<int>(0);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto* window = new wxFrame(nullptr, wxID_ANY, "target");
    window->Bind(EVT_INSTALLATION_DONE, [events](wxThreadEvent&) { ++*events; });
    auto* thread = new cObservedThread(window, ended);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    ASSERT_TRUE(test::PumpUntil([&] { return child.Started(); }, 60000)) << "child not started";

    delete window;
    child.Release();
    ASSERT_TRUE(test::PumpUntil([&] { return ended->load(); }, 60000)) << "worker did not end";
    test::Pump(500);
    EXPECT_EQ(g_installationError, "Installation process failed");
    EXPECT_EQ(*events, 0);
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}
} // namespace
