// Helpers for the tests: paths, files, shortcuts and child processes.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <ostream>
#include <string>
#include <vector>

namespace test
{
// A path of the build machine as Wine sees it (drive Z: is the Unix root).
std::wstring FromUnixPath(const char* path);
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

std::wstring KnownFolder(REFKNOWNFOLDERID id);
std::wstring TempFolder(); // with its trailing backslash
std::wstring ThisProgram();

bool Exists(const std::wstring& path);
std::vector<char> ReadAll(const std::wstring& path);
void WriteAll(const std::wstring& path, const std::string& content);
void RemoveTree(const std::wstring& path);
std::vector<std::wstring> List(const std::wstring& folder);

// The target of a shortcut as IShellLinkW::GetPath reads it back.
std::wstring ShortcutTarget(const std::wstring& shortcut);

// Runs a program with a command line, with VELK_FAULT set to `fault`, waits
// for it and gives its exit code. A program still running after `timeoutMs`
// is ended and WAIT_TIMEOUT is given. `detached` starts it as a program
// started from the desktop is: without a console and standard handles.
// `output`, when given, receives what the program wrote to its standard
// output (line ends as "\n").
DWORD Run(const std::wstring& program, const std::wstring& arguments, const std::string& fault = {},
          DWORD timeoutMs = INFINITE, bool detached = false, std::string* output = nullptr);
// Starts a program with a command line and the environment of this process;
// gives its process handle.
HANDLE Start(const std::wstring& program, const std::wstring& arguments);
// Ends every process whose program file has this name.
void EndProcessesNamed(const wchar_t* name);
// Starts `count` copies of a program at once and gives their exit codes, as Run.
std::vector<DWORD> RunTogether(const std::wstring& program, const std::wstring& arguments, int count,
                               DWORD timeoutMs);

// Sets or (with an empty value) removes an environment variable of this process.
void SetEnvironment(const char* name, const std::string& value);

// The paths that the installation writes for a scope.
struct sInstallPaths
{
    std::wstring programFolder;
    std::wstring programFile;
    std::wstring startMenuShortcut;
    std::wstring desktopShortcut;
};
sInstallPaths InstallPaths(bool allUsers);

// The driver setup files that lie about: in the temporary folder itself or in
// a folder "VELK-360-<id>" inside it.
std::vector<std::wstring> DriverSetupFiles();
// The folders "VELK-360-<id>" in the temporary folder, where installations
// put the driver setup program.
std::vector<std::wstring> DriverFolders();
// The lines of the log that the driver setup stand-in keeps in the temporary
// folder, one for each run: "ran <its path> args [<command line>]", and
// " overlapping another run" when another run was still going on.
std::vector<std::string> DriverRunLog();
// How often the driver setup stand-in ran.
int DriverRuns();
// The copy of itself that the stand-in leaves in the temporary folder when it
// runs: what ran, byte for byte.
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

// The elevated installer as the test program plays it (TestMain.cpp): set up
// for the copies that an installation starts while this object lives. Each
// records its parameters, waits until Release when `held`, and exits with
// `exitCode`.
class cElevatedChild
{
public:
    explicit cElevatedChild(int exitCode = 0, bool held = false);
    ~cElevatedChild();
    cElevatedChild(const cElevatedChild&) = delete;
    cElevatedChild& operator=(const cElevatedChild&) = delete;

    bool Started() const;
    std::string Parameters() const; // "<not started>" before a start
    void Release() const;
    void Forget() const; // for the next start
};
} // namespace test
