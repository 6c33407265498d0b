#include "ElevatedCopy.h"

#include "FailureTexts.h"
#include "PathForms.h"
#include "Switches.h"
#include "SystemCalls.h"
#include "cHandle.h"

#include <optional>

using namespace failure;

namespace
{
const DWORD kModulePathLength = 1024;

// The installer's own file, held from start-up until the process ends.
cHandle g_runningFile;

// Whether the shell reads the path as it stands. Windows' shell takes lpFile
// as it is; Wine's expands %VARIABLES% in it whatever the mask says, so that
// a folder named "%TEMP%" would start a program of that name elsewhere.
bool ReadsAsItStands(const std::wstring& path)
{
    wchar_t expanded[kModulePathLength];
    const DWORD length = ::ExpandEnvironmentStringsW(path.c_str(), expanded, kModulePathLength);
    return length != 0 && length <= kModulePathLength && path == expanded;
}

// The short (8.3) form of a path, or an empty text where it has none.
std::wstring ShortForm(const std::wstring& path)
{
    wchar_t shortPath[kModulePathLength];
    const DWORD length = ::GetShortPathNameW(ToLongPathForm(path).c_str(), shortPath, kModulePathLength);
    if (length == 0 || length >= kModulePathLength)
        return {};
    return FromLongPathForm(std::wstring(shortPath, length));
}

// The running file as the shell must be given it to start exactly this file:
// the path of the held file as the system names it through its handle (never
// the path it was started by, which a link on the way may lead elsewhere by
// now), as it is, or its short form where it is longer than the shell takes
// or would be read as another path.
std::wstring OwnPathForShell()
{
    const std::wstring path = FinalPathOf(g_runningFile.Get());
    if (path.empty())
        throw kProcessNotFound;
    if (path.size() < MAX_PATH && ReadsAsItStands(path))
        return path;
    const std::wstring shortPath = ShortForm(path);
    if (shortPath.empty() || shortPath.size() >= MAX_PATH || !ReadsAsItStands(shortPath))
        throw kProcessNotFound;
    return shortPath;
}

// The system folder, a working folder that no user can change.
std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw kProcessNotFound;
    return std::wstring(folder, length);
}
} // namespace

bool IsProcessElevated()
{
    TOKEN_ELEVATION elevation = {};
    return sys::QueryProcessToken(TokenElevation, &elevation, sizeof(elevation)) &&
           elevation.TokenIsElevated != 0;
}

void HoldRunningFile()
{
    g_runningFile.Reset(nullptr);
    wchar_t path[kModulePathLength];
    // A filled buffer means the path was cut: it would name something else.
    const DWORD length = sys::GetModuleFileNameW(path, kModulePathLength);
    if (length != 0 && length < kModulePathLength)
        g_runningFile.Reset(sys::OpenRunningFile(ToLongPathForm(std::wstring(path, length)).c_str()));
}

namespace
{
// Starts the held file with `parameters` and gives its exit code once it has
// ended; nothing when it was not started. Throws "Unable to switch to admin
// rights" when its exit code cannot be read.
std::optional<DWORD> RunElevatedCopy(const std::wstring& parameters, HWND owner)
{
    // Only a held file is sure to be the file that runs.
    if (!g_runningFile.IsValid())
        throw kProcessNotFound;
    const std::wstring ownPath = OwnPathForShell();
    const std::wstring workingFolder = SystemFolder();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the shell cannot start the copy: the window would sit
    // in "Installing..." behind it. The consent prompt is no error box and
    // still appears, in front of its owner window rather than flashing in the
    // task bar. The running file was checked by the attachment manager when
    // it was started; asked again, a downloaded installer would prompt twice.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = ownPath.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.c_str();
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info) || info.hProcess == nullptr)
        return std::nullopt;

    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!sys::GetExitCodeProcess(process.Get(), &exitCode))
        throw kElevationFailed;
    return exitCode;
}
} // namespace

void InstallInElevatedCopy(bool usbDriver, bool desktopIcon, HWND owner)
{
    const std::optional<DWORD> exitCode =
        RunElevatedCopy(switches::ForInstallation(usbDriver, desktopIcon), owner);
    if (!exitCode)
        throw kElevationFailed;
    if (*exitCode != 0)
        throw kProcessFailed;
}

void InstallDriverInElevatedCopy(HWND owner)
{
    const std::optional<DWORD> exitCode = RunElevatedCopy(switches::ForDriverSetup(), owner);
    if (exitCode && *exitCode != 0)
        throw DriverStepFailure(*exitCode);
}
