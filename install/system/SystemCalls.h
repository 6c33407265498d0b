// The Windows calls (and the thread start) of the installation whose outcomes
// cannot be provoked for real in every test environment, or that decide what
// the installation trusts, and the one of the window that Wine always answers
// alike (high contrast). The product links SystemCalls.cpp, which forwards
// each call unchanged; the test build links a replacement instead, which
// forwards them unchanged too unless a test asks otherwise.
#pragma once

#include <windows.h>

#include <restartmanager.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

class wxThread;

namespace sys
{
HRESULT GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written);
BOOL FlushFileBuffers(HANDLE file);
// NtSetInformationFile with FileRenameInformation: renames the file or folder
// open as `entry` as `rename` says (a FILE_RENAME_INFO of `size` bytes).
NTSTATUS RenameEntry(HANDLE entry, FILE_RENAME_INFO* rename, ULONG size);
UINT GetSystemWindowsDirectoryW(wchar_t* buffer, UINT length);
// GetFinalPathNameByHandleW.
DWORD GetFinalPathName(HANDLE handle, wchar_t* buffer, DWORD length, DWORD flags);
HRESULT CreateShellLink(IShellLinkW** link);
HRESULT QueryPersistStream(IShellLinkW* link, IPersistStream** stream);
HRESULT SavePersistStream(IPersistStream* link, IStream* stream);
DWORD GetModuleFileNameW(wchar_t* buffer, DWORD length);
// Opens the program's own file for reading, sharing only reading.
HANDLE OpenRunningFile(const wchar_t* path);
// OpenProcessToken of this process.
BOOL OpenProcessToken(DWORD access, HANDLE* token);
// GetTokenInformation of the process token.
BOOL QueryProcessToken(TOKEN_INFORMATION_CLASS kind, void* information, DWORD size);
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
// CreateProcessW without process and thread attributes.
BOOL CreateProcessW(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                    const void* environment, const wchar_t* directory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* started);
// AccessCheck by `descriptor`, the security of the file or folder open as
// `entry`.
BOOL AccessCheck(HANDLE entry, PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD access,
                 GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privilegesSize,
                 DWORD* grantedAccess, BOOL* granted);
BOOL GetExitCodeProcess(HANDLE process, DWORD* code);
// CreateNamedPipeW, with the default time-out.
HANDLE CreateNamedPipe(const wchar_t* name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outSize,
                       DWORD inSize, SECURITY_ATTRIBUTES* attributes);
// CreateFileW of a pipe's client end, for writing alone; `flags` holds its
// flags and its security quality of service.
HANDLE OpenPipe(const wchar_t* name, DWORD flags);
// Starts the thread; false when it could not be started.
bool StartThread(wxThread* thread);
// SystemParametersInfoW with SPI_GETHIGHCONTRAST.
BOOL GetHighContrast(HIGHCONTRASTW* contrast);
HRESULT CoCreateGuid(GUID* id);
// NtCreateFile without an allocation size and extended attributes.
NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options);
// The next entries of a folder open as `folder`, from its first one when
// `restart` (GetFileInformationByHandleEx, FileIdBothDirectoryInfo).
BOOL ListFolder(HANDLE folder, bool restart, void* buffer, DWORD size);
// GetFileInformationByHandleEx, FileAttributeTagInfo.
BOOL GetAttributeTag(HANDLE entry, FILE_ATTRIBUTE_TAG_INFO* info);
// GetSecurityInfo of a file or folder: what `what` asks for of its owner,
// group and access list (each of `owner` and `dacl` may be null).
DWORD ReadFileSecurity(HANDLE file, SECURITY_INFORMATION what, PSID* owner, PACL* dacl,
                       PSECURITY_DESCRIPTOR* descriptor);
// The Restart Manager: which programs hold a file.
DWORD RmStartSession(DWORD* session, DWORD flags, WCHAR* key);
DWORD RmRegisterResources(DWORD session, UINT fileCount, LPCWSTR* files, UINT processCount,
                          RM_UNIQUE_PROCESS* processes, UINT serviceCount, LPCWSTR* services);
DWORD RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* processes, DWORD* reasons);
DWORD RmEndSession(DWORD session);
} // namespace sys
