// Helpers for the tests: paths, files, shortcuts and child processes.
#pragma once

#include <windows.h>

#include <shlobj.h>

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
DWORD Run(const std::wstring& program, const std::wstring& arguments, const std::string& fault = {},
          DWORD timeoutMs = INFINITE, bool detached = false);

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

// The driver setup files written so far: in the temporary folder itself (for
// the current user) or in a protected folder "VELK-360-<id>" inside it (for
// all users).
std::vector<std::wstring> DriverSetupFiles();
// How often the driver setup stand-in ran, from the logs it leaves beside itself.
int DriverRuns();

// Removes what an earlier installation left, for a clean start.
void RemoveInstallation();
} // namespace test
