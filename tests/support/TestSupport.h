// Helpers for the tests: paths, files, shortcuts and child processes.
#pragma once

#include "install/failure/cFailure.h"
#include "install/holders/cHandle.h"

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test
{
// The failure that `step` throws; none when it succeeds.
std::optional<failure::cFailure> FailureThrownBy(const std::function<void()>& step);
// Its failure text alone ("" when it succeeds).
std::string FailureOf(const std::function<void()>& step);

// A path of the build machine as Wine sees it (drive Z: is the Unix root).
std::wstring FromUnixPath(const char* path);
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

std::wstring KnownFolder(REFKNOWNFOLDERID id);
std::wstring TempFolder(); // with its trailing backslash
// The system's temporary folder, where elevated installations put the driver
// setup program (Wine has no SystemTemp), with its trailing backslash.
std::wstring SystemTempFolder();
std::wstring ThisProgram();

bool Exists(const std::wstring& path);
// What a failure message says of a file's content, in place of the content
// itself: "<size> bytes, CRC-32 <crc>", or "no file".
std::string FileFacts(const std::wstring& path);
std::string ContentFacts(const std::string& content);
std::vector<char> ReadAll(const std::wstring& path);
void WriteAll(const std::wstring& path, const std::string& content);
void RemoveTree(const std::wstring& path);
std::vector<std::wstring> List(const std::wstring& folder);

// Wine's view of the Unix side: a path's Unix form, and a Unix symbolic link
// at `link` with the text `target` (absolute or relative), which Wine shows
// as a reparse point when it leads to a folder: the closest it gets to a
// junction planted by a user. One that leads to a file shows as the file, and
// DeleteFileW through it deletes the file: RemoveUnixLink removes the link.
std::string UnixPath(const std::wstring& path);
void MakeUnixLink(const std::wstring& link, const std::string& target);
void RemoveUnixLink(const std::wstring& link);

// Access rights in a security descriptor (SDDL): whether the DACL is
// protected from inheritance, and per trustee (SID text) the rights granted.
struct sAccess
{
    bool protectedDacl = false;
    std::vector<std::pair<std::wstring, ACCESS_MASK>> allowed;
    int otherAces = 0;
};
sAccess AccessOf(const std::wstring& sddl);

// The target of a shortcut as IShellLinkW::GetPath reads it back.
std::wstring ShortcutTarget(const std::wstring& shortcut);

// How a program that a test started ended: with an exit code, or ended by
// the test because it was still running at its time limit (an installer
// that waits for somebody). Printed as such in a failure message.
struct sExit
{
    DWORD code = 0;
    bool timedOut = false;

    bool operator==(const sExit& other) const
    {
        return timedOut == other.timedOut && (timedOut || code == other.code);
    }
};
inline sExit Exited(DWORD code)
{
    return {code, false};
}
const sExit kStillRunning = {0, true};
void PrintTo(const sExit& exit, std::ostream* out);

// Every program that a test starts has a time limit.
const DWORD kRunLimitMs = 60000;

struct sRunOptions
{
    // VELK_FAULT for the program (FaultySystemCalls.cpp), after that of this
    // process's environment.
    std::string fault = "";
    DWORD timeoutMs = kRunLimitMs; // after which the program is ended
    // Started as from the desktop: without a console and standard handles.
    bool detached = false;
    // Receive what the program wrote to its standard output and its standard
    // error stream (line ends as "\n").
    std::string* output = nullptr;
    std::string* errors = nullptr;
};

// Runs a program with a command line and waits for it.
sExit Run(const std::wstring& program, const std::wstring& arguments, const sRunOptions& options = {});
// A program started by a test that must not outlive it: ended, if it still
// runs, when the holder ends (also when the test stops at a failure), so that
// nothing keeps the test's Wine prefix busy.
class cProcess
{
public:
    // Starts a program with a command line and the environment of this process.
    cProcess(const std::wstring& program, const std::wstring& arguments);
    ~cProcess();
    cProcess(const cProcess&) = delete;
    cProcess& operator=(const cProcess&) = delete;

    // Waits for it to end, or ends it at the time limit.
    sExit Finish(DWORD timeoutMs = kRunLimitMs);

private:
    cHandle m_process;
};
// Ends every process whose program file has this name.
void EndProcessesNamed(const wchar_t* name);
// Starts `count` copies of a program at once and gives how each ended, as Run.
std::vector<sExit> RunTogether(const std::wstring& program, const std::wstring& arguments, int count,
                               DWORD timeoutMs);

// Sets or (with an empty value) removes an environment variable of this process.
void SetEnvironment(const char* name, const std::string& value);
// Sets or (with an empty value) removes a variable of the machine's
// environment key, which the driver setup program's environment is built
// from (the stand-in's VELK_STANDIN_* reach it so), or of the user's
// (HKCU\Environment), which it never is.
void SetMachineVariable(const char* name, const std::string& value);
void SetUserVariable(const char* name, const std::string& value);

// A value of the shell folders under `root` (the machine's, or the user's
// HKEY_CURRENT_USER: where the user's own registry says a folder is), restored
// by the returned step.
std::function<void()> RedirectShellFolder(HKEY root, const wchar_t* name, const std::wstring& path);

// LocalAppData\Programs: where the installer puts per-user programs when
// Windows has no per-user program files folder (Vista, and Wine).
std::wstring LocalPrograms();

// The paths that the installation writes for a scope.
struct sInstallPaths
{
    std::wstring programFolder;
    std::wstring programFile;
    std::wstring startMenuShortcut;
    std::wstring desktopShortcut;
};
sInstallPaths InstallPaths(bool allUsers);

// The driver setup files that lie about: in the user's or the system's
// temporary folder itself or in a folder "VELK-360-<id>" inside one.
std::vector<std::wstring> DriverSetupFiles();
// The folders "VELK-360-<id>" in the user's and the system's temporary
// folder, where installations put the driver setup program.
std::vector<std::wstring> DriverFolders();
// The lines of the log that the driver setup stand-in keeps in the system's
// temporary folder, one for each run: "ran <its path> args [<command line>]
// in [<working folder>] temp [<TEMP>] tmp [<TMP>] path [<PATH>] handles
// [<the open standard handles>]", then
// " beside [<names>]" for what lies in its folder, and " overlapping another
// run" when another run was still going on.
std::vector<std::string> DriverRunLog();
// The last run in that log, read back: where the program ran from and what
// it got.
struct sDriverRun
{
    std::wstring program;
    std::wstring workingFolder;
    std::wstring temp;
    std::wstring tmp;
    std::wstring path;
    // The standard handles it got ("in out err", those that were open).
    std::wstring handles;
    std::wstring beside;
};
sDriverRun LastDriverRun();
// Where a run was and what it got, relative to its own folder: "its folder in
// the system's temporary folder" (or the path of the folder where it was
// elsewhere), then "working folder", "TEMP" and "TMP", each "its folder",
// "its Temp" (the folder Temp in it) or the path it was.
std::string Surroundings(const sDriverRun& run);
// The environment of the last run of the stand-in, one "NAME=value" each.
std::vector<std::wstring> LastDriverEnvironment();
// This process's environment, one "NAME=value" each.
std::vector<std::wstring> OwnEnvironment();
// Variables that a user's unelevated programs can set, in this process's
// environment (which the installers that a test starts inherit) and in the
// user's registry (HKCU\Environment): what a shell, managed code or the
// compatibility layer runs or loads (ComSpec, PATHEXT, COR_*,
// __COMPAT_LAYER, PSModulePath), where Windows and the temporary folders are
// (windir, SystemRoot, TEMP, TMP), the search path, and one of the user's
// own; each names `folder`. Set while the holder lives.
class cUsersVariables
{
public:
    explicit cUsersVariables(const std::wstring& folder);
    ~cUsersVariables();
    cUsersVariables(const cUsersVariables&) = delete;
    cUsersVariables& operator=(const cUsersVariables&) = delete;

    // What of them is in `environment` (one "NAME=value" each): a variable
    // of only the user's by its name, any other whose value names the folder.
    std::vector<std::wstring> FoundIn(const std::vector<std::wstring>& environment) const;

private:
    std::wstring m_folder;
    std::vector<std::pair<std::string, std::string>> m_previous;
};
// How often the driver setup stand-in ran.
int DriverRuns();
// The copy of itself that the stand-in leaves in the system's temporary
// folder when it runs: what ran, byte for byte.
std::wstring DriverThatRan();

// What an installation left on disk for one scope.
struct sLeftOnDisk
{
    bool programFolder = false;
    bool programFile = false;
    bool startMenuShortcut = false;
    bool desktopShortcut = false;
    size_t driverSetupFiles = 0;
    size_t driverFolders = 0;
    int driverRuns = 0;

    bool operator==(const sLeftOnDisk&) const = default;
};
sLeftOnDisk LeftOnDisk(bool allUsers);
void PrintTo(const sLeftOnDisk& left, std::ostream* out);

// Removes what an earlier installation left, for a clean start.
void RemoveInstallation();

// What the elevated installer as the test program plays it reports, when it
// reports.
failure::cFailure ReportedFailure();

// What the elevated installer as the test program plays it reports on the
// channel that its command line names.
enum class eChildReport
{
    kOutcome, // as the installer does: its success where it exits with 0; nothing else
    kFailure, // ReportedFailure(), whatever its exit code
    kNothing, // nothing at all, whatever its exit code
    kKilled,  // nothing: it is killed by a signal, and Wine gives exit code 0 for that
};

// The elevated installer as the test program plays it (TestMain.cpp): set up
// for the copies that an installation starts while this object lives. Each
// records its parameters, waits until Release when `held`, reports as
// `report` says, and exits with `exitCode`.
class cElevatedChild
{
public:
    explicit cElevatedChild(int exitCode = 0, bool held = false,
                            eChildReport report = eChildReport::kOutcome);
    ~cElevatedChild();
    cElevatedChild(const cElevatedChild&) = delete;
    cElevatedChild& operator=(const cElevatedChild&) = delete;

    bool Started() const;
    // Its parameters without the report channel's argument; "<not started>"
    // before a start.
    std::string Parameters() const;
    // The name of the report channel that its command line named, or "".
    std::wstring ReportChannel() const;
    std::wstring Program() const; // the path it ran from as it saw it
    void Release() const;
    void Forget() const; // for the next start
};

// Ends this process as the host ends a program with a signal (SIGKILL): the
// process whose command line holds `marker` (which must be this one's alone).
[[noreturn]] void KillBySignal(const std::wstring& marker);
} // namespace test
