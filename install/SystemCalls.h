// The Windows calls (and the thread start) of the installation whose failures cannot be provoked for
// real in every test environment. The product links SystemCalls.cpp, which
// forwards each call unchanged; the test build links a replacement instead.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <wx/thread.h>

namespace sys
{
HRESULT GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written);
BOOL FlushFileBuffers(HANDLE file);
BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags);
UINT GetSystemWindowsDirectoryW(wchar_t* buffer, UINT length);
HRESULT CreateShellLink(IShellLinkW** link);
HRESULT QueryPersistFile(IShellLinkW* link, IPersistFile** file);
HRESULT SavePersistFile(IPersistFile* file, const wchar_t* path, BOOL remember);
DWORD GetModuleFileNameW(wchar_t* buffer, DWORD length);
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
BOOL GetExitCodeProcess(HANDLE process, DWORD* code);
wxThreadError StartThread(wxThread* thread);
HRESULT CoCreateGuid(GUID* id);
// NtCreateFile without an allocation size and extended attributes.
NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options);
// GetSecurityInfo of a file or folder: its owner and access list.
DWORD ReadFileSecurity(HANDLE file, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor);
} // namespace sys
