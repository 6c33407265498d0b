#include "ElevatedCopy.h"

#include "FailureTexts.h"
#include "SystemCalls.h"
#include "cHandle.h"

using namespace failure;

namespace
{
const DWORD kModulePathLength = 1024;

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
    // Past MAX_PATH only the "\\?\" form reaches the file.
    const bool local = path.size() > 2 && path[1] == L':';
    const std::wstring longForm = local && path.size() >= MAX_PATH ? L"\\\\?\\" + path : path;
    wchar_t shortPath[kModulePathLength];
    const DWORD length = ::GetShortPathNameW(longForm.c_str(), shortPath, kModulePathLength);
    if (length == 0 || length >= kModulePathLength)
        return {};
    const std::wstring result(shortPath, length);
    return result.rfind(L"\\\\?\\", 0) == 0 ? result.substr(4) : result;
}

// The running file as the shell must be given it to start exactly this file:
// its path as it is, or its short form where the path is longer than the
// shell takes or would be read as another path.
std::wstring OwnPathForShell()
{
    wchar_t ownPath[kModulePathLength];
    const DWORD length = sys::GetModuleFileNameW(ownPath, kModulePathLength);
    // A filled buffer means the path was cut: starting it would start something else.
    if (length == 0 || length >= kModulePathLength)
        throw kProcessNotFound;
    const std::wstring path(ownPath, length);
    if (path.size() < MAX_PATH && ReadsAsItStands(path))
        return path;
    const std::wstring shortPath = ShortForm(path);
    if (shortPath.empty() || shortPath.size() >= MAX_PATH || !ReadsAsItStands(shortPath))
        throw kProcessNotFound;
    return shortPath;
}
} // namespace

DWORD RunElevatedCopy(const std::wstring& parameters, HWND owner)
{
    const std::wstring ownPath = OwnPathForShell();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the shell cannot start the copy: the window would sit
    // in "Installing..." behind it. The consent prompt is no error box and
    // still appears, in front of its owner window rather than flashing in the
    // task bar. The running file was checked by the attachment manager when
    // it was started; asked again, a downloaded installer would prompt twice.
    // The shell takes a path: the running file's own, which cannot be
    // overwritten while it runs, and which the consent prompt names.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = ownPath.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info) || info.hProcess == nullptr)
        throw kElevationFailed;

    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!sys::GetExitCodeProcess(process.Get(), &exitCode))
        throw kElevationFailed;
    return exitCode;
}
