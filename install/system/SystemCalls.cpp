// The product's system calls: each forwards unchanged to Windows.
#include "SystemCalls.h"

#include "install/holders/cHandle.h"

#include <aclapi.h>
#include <wx/thread.h>

namespace sys
{
HRESULT GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path)
{
    return ::SHGetKnownFolderPath(id, flags, token, path);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written)
{
    return ::WriteFile(file, data, size, written, nullptr);
}

BOOL FlushFileBuffers(HANDLE file)
{
    return ::FlushFileBuffers(file);
}

NTSTATUS RenameEntry(HANDLE entry, FILE_RENAME_INFO* rename, ULONG size)
{
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(entry, &status, rename, size, FileRenameInformation);
}

UINT GetSystemWindowsDirectoryW(wchar_t* buffer, UINT length)
{
    return ::GetSystemWindowsDirectoryW(buffer, length);
}

DWORD GetFinalPathName(HANDLE handle, wchar_t* buffer, DWORD length, DWORD flags)
{
    return ::GetFinalPathNameByHandleW(handle, buffer, length, flags);
}

HRESULT CreateShellLink(IShellLinkW** link)
{
    return ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link));
}

HRESULT QueryPersistStream(IShellLinkW* link, IPersistStream** stream)
{
    return link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(stream));
}

HRESULT SavePersistStream(IPersistStream* link, IStream* stream)
{
    return link->Save(stream, TRUE);
}

DWORD GetModuleFileNameW(wchar_t* buffer, DWORD length)
{
    return ::GetModuleFileNameW(nullptr, buffer, length);
}

HANDLE OpenRunningFile(const wchar_t* path)
{
    return ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

BOOL OpenProcessToken(DWORD access, HANDLE* token)
{
    return ::OpenProcessToken(::GetCurrentProcess(), access, token);
}

BOOL QueryProcessToken(TOKEN_INFORMATION_CLASS kind, void* information, DWORD size)
{
    // Opened: the pseudo handle of the process token needs Windows 8.
    cHandle token;
    if (!OpenProcessToken(TOKEN_QUERY, token.Receive()))
        return FALSE;
    DWORD returned = 0;
    return ::GetTokenInformation(token.Get(), kind, information, size, &returned);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    return ::ShellExecuteExW(info);
}

BOOL CreateProcessW(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                    const void* environment, const wchar_t* directory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* started)
{
    return ::CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, flags,
                            const_cast<void*>(environment), directory, startup, started);
}

BOOL AccessCheck(HANDLE, PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD access,
                 GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privilegesSize,
                 DWORD* grantedAccess, BOOL* granted)
{
    return ::AccessCheck(descriptor, token, access, mapping, privileges, privilegesSize, grantedAccess,
                         granted);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* code)
{
    return ::GetExitCodeProcess(process, code);
}

HANDLE CreateNamedPipe(const wchar_t* name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outSize,
                       DWORD inSize, SECURITY_ATTRIBUTES* attributes)
{
    return ::CreateNamedPipeW(name, openMode, pipeMode, maxInstances, outSize, inSize, 0, attributes);
}

HANDLE OpenPipe(const wchar_t* name, DWORD flags)
{
    return ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool StartThread(wxThread* thread)
{
    return thread->Run() == wxTHREAD_NO_ERROR;
}

BOOL GetHighContrast(HIGHCONTRASTW* contrast)
{
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(*contrast), contrast, 0);
}

HRESULT CoCreateGuid(GUID* id)
{
    return ::CoCreateGuid(id);
}

NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options)
{
    return ::NtCreateFile(handle, access, attributes, status, nullptr, fileAttributes, share, disposition,
                          options, nullptr, 0);
}

BOOL ListFolder(HANDLE folder, bool restart, void* buffer, DWORD size)
{
    return ::GetFileInformationByHandleEx(
        folder, restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer, size);
}

BOOL GetAttributeTag(HANDLE entry, FILE_ATTRIBUTE_TAG_INFO* info)
{
    return ::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, info, sizeof(*info));
}

DWORD ReadFileSecurity(HANDLE file, SECURITY_INFORMATION what, PSID* owner, PACL* dacl,
                       PSECURITY_DESCRIPTOR* descriptor)
{
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr, descriptor);
}

DWORD RmStartSession(DWORD* session, DWORD flags, WCHAR* key)
{
    return ::RmStartSession(session, flags, key);
}

DWORD RmRegisterResources(DWORD session, UINT fileCount, LPCWSTR* files, UINT processCount,
                          RM_UNIQUE_PROCESS* processes, UINT serviceCount, LPCWSTR* services)
{
    return ::RmRegisterResources(session, fileCount, files, processCount, processes, serviceCount, services);
}

DWORD RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* processes, DWORD* reasons)
{
    return ::RmGetList(session, needed, count, processes, reasons);
}

DWORD RmEndSession(DWORD session)
{
    return ::RmEndSession(session);
}
} // namespace sys
