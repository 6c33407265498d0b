#include "SystemFolders.h"

#include "SystemCalls.h"

namespace
{
UINT GetSystemFolder(wchar_t* buffer, UINT length)
{
    return ::GetSystemDirectoryW(buffer, length);
}

// A folder that `read` gives into a buffer of MAX_PATH characters, as both
// calls allow at most.
bool ReadFolder(UINT (*read)(wchar_t*, UINT), const wchar_t* what, std::wstring& folder, failure::sCause& why)
{
    wchar_t buffer[MAX_PATH];
    const UINT length = read(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
    {
        why = {failure::eOperation::kFind, what,
               length == 0 ? failure::LastError() : failure::Win32(ERROR_INSUFFICIENT_BUFFER)};
        return false;
    }
    folder.assign(buffer, length);
    return true;
}
} // namespace

bool ReadWindowsFolder(std::wstring& folder, failure::sCause& why)
{
    return ReadFolder(sys::GetSystemWindowsDirectoryW, L"the Windows folder", folder, why);
}

bool ReadSystemFolder(std::wstring& folder, failure::sCause& why)
{
    return ReadFolder(GetSystemFolder, L"the system folder", folder, why);
}
