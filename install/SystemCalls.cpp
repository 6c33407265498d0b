// The product's system calls: each forwards unchanged to Windows.
#include "SystemCalls.h"

#include <aclapi.h>

namespace sys
{
// The caller frees the returned path with CoTaskMemFree.
HRESULT GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path)
{
    return ::SHGetKnownFolderPath(id, flags, token, path);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written)
{
    // Without an OVERLAPPED the write goes to the handle's current position and `written` must not
    // be null.
    return ::WriteFile(file, data, size, written, nullptr);
}

BOOL FlushFileBuffers(HANDLE file)
{
    return ::FlushFileBuffers(file);
}

BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    return ::MoveFileExW(from, to, flags);
}

UINT GetSystemWindowsDirectoryW(wchar_t* buffer, UINT length)
{
    return ::GetSystemWindowsDirectoryW(buffer, length);
}

// COM must be initialised on the calling thread; the caller releases the link.
HRESULT CreateShellLink(IShellLinkW** link)
{
    return ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link));
}

HRESULT QueryPersistFile(IShellLinkW* link, IPersistFile** file)
{
    return link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file));
}

HRESULT SavePersistFile(IPersistFile* file, const wchar_t* path, BOOL remember)
{
    return file->Save(path, remember);
}

DWORD GetModuleFileNameW(wchar_t* buffer, DWORD length)
{
    // The null module stands for the program's executable. A result equal to `length` means that
    // the path was cut off.
    return ::GetModuleFileNameW(nullptr, buffer, length);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    return ::ShellExecuteExW(info);
}

// A process still running gives STILL_ACTIVE (259) with success, so wait for its end before
// trusting the code.
BOOL GetExitCodeProcess(HANDLE process, DWORD* code)
{
    return ::GetExitCodeProcess(process, code);
}

wxThreadError StartThread(wxThread* thread)
{
    return thread->Run();
}

HRESULT CoCreateGuid(GUID* id)
{
    return ::CoCreateGuid(id);
}

// Like RenameEntry, reports through the NTSTATUS. A name in `attributes` may be relative to the
// folder open as its RootDirectory.
NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options)
{
    return ::NtCreateFile(handle, access, attributes, status, nullptr, fileAttributes, share, disposition,
                          options, nullptr, 0);
}

// `owner` and `dacl` point into `descriptor`: free that alone, with LocalFree, once neither is
// needed. A null list on success grants everyone full access. The error code is the return value
// itself.
DWORD ReadFileSecurity(HANDLE file, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor)
{
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                             owner, nullptr, dacl, nullptr, descriptor);
}
} // namespace sys
