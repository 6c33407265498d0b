// The test build's system calls: each forwards to Windows unless the current
// fault names it, and then fails the way Windows can fail but Wine will not.
#include "Faults.h"
#include "install/SystemCalls.h"
#include "install/cHandle.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <new>
#include <vector>

namespace
{
struct sFault
{
    std::string call;
    int occurrence = 0; // 0: every call
    std::string mode;
    int seen = 0;
};

std::mutex g_lock;
sFault g_fault;
std::wstring g_lastFolderSecurity;
faults::sShellExecute g_lastShellExecute;
cHandle g_lastThread;
bool g_loadedEnvironment = false;

sFault Parse(const std::string& text)
{
    sFault fault;
    std::string rest = text;
    const auto colon = rest.find(':');
    if (colon != std::string::npos)
    {
        fault.mode = rest.substr(colon + 1);
        rest.resize(colon);
    }
    const auto at = rest.find('@');
    if (at != std::string::npos)
    {
        fault.occurrence = std::atoi(rest.c_str() + at + 1);
        rest.resize(at);
    }
    fault.call = rest;
    return fault;
}

// Whether this call of `call` is to fail; gives the fault's mode.
bool Fails(const char* call, std::string& mode)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!g_loadedEnvironment)
    {
        g_loadedEnvironment = true;
        if (const char* text = std::getenv("VELK_FAULT"))
            g_fault = Parse(text);
    }
    if (g_fault.call != call)
        return false;
    ++g_fault.seen;
    if (g_fault.occurrence != 0 && g_fault.seen != g_fault.occurrence)
        return false;
    mode = g_fault.mode;
    // Failures that are not failure texts, as a library or the allocator throws them.
    if (mode == "bad_alloc")
        throw std::bad_alloc();
    if (mode == "int")
        throw 42;
    return true;
}
} // namespace

namespace faults
{
void Set(const std::string& fault)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_loadedEnvironment = true;
    g_fault = Parse(fault);
}

void Clear()
{
    Set(std::string());
}

std::wstring LastFolderSecurity()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_lastFolderSecurity;
}

sShellExecute LastShellExecute()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_lastShellExecute;
}

bool WaitForLastThread(unsigned long milliseconds)
{
    HANDLE thread = nullptr;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        thread = g_lastThread.Get();
    }
    return thread != nullptr && ::WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}
} // namespace faults

namespace sys
{
HRESULT GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path)
{
    std::string mode;
    if (Fails("GetKnownFolderPath", mode))
    {
        *path = nullptr;
        return mode.empty() ? E_FAIL : static_cast<HRESULT>(std::strtoul(mode.c_str(), nullptr, 0));
    }
    return ::SHGetKnownFolderPath(id, flags, token, path);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written)
{
    std::string mode;
    if (Fails("WriteFile", mode))
    {
        if (mode == "short") // a full disk: part of the data is written
            return ::WriteFile(file, data, size / 2, written, nullptr);
        if (mode == "other") // other bytes, as if the file had been replaced
        {
            std::vector<unsigned char> other(static_cast<const unsigned char*>(data),
                                             static_cast<const unsigned char*>(data) + size);
            other[size / 2] ^= 0x5A;
            return ::WriteFile(file, other.data(), size, written, nullptr);
        }
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return ::WriteFile(file, data, size, written, nullptr);
}

BOOL FlushFileBuffers(HANDLE file)
{
    std::string mode;
    if (Fails("FlushFileBuffers", mode))
    {
        ::SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    return ::FlushFileBuffers(file);
}

BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    std::string mode;
    if (Fails("MoveFileEx", mode))
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::MoveFileExW(from, to, flags);
}

UINT GetSystemWindowsDirectoryW(wchar_t* buffer, UINT length)
{
    std::string mode;
    if (Fails("GetWindowsDirectory", mode))
    {
        if (mode == "long") // the path needs more room than the buffer has
        {
            std::wmemset(buffer, L'x', length);
            return length + 100;
        }
        return 0;
    }
    return ::GetSystemWindowsDirectoryW(buffer, length);
}

HRESULT CreateShellLink(IShellLinkW** link)
{
    std::string mode;
    if (Fails("CoCreateInstance", mode))
    {
        *link = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    return ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link));
}

HRESULT QueryPersistFile(IShellLinkW* link, IPersistFile** file)
{
    std::string mode;
    if (Fails("QueryInterface", mode))
    {
        *file = nullptr;
        return E_NOINTERFACE;
    }
    return link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file));
}

HRESULT SavePersistFile(IPersistFile* file, const wchar_t* path, BOOL remember)
{
    std::string mode;
    if (Fails("Save", mode))
        return mode == "inuse" ? HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) : STG_E_ACCESSDENIED;
    return file->Save(path, remember);
}

DWORD GetModuleFileNameW(wchar_t* buffer, DWORD length)
{
    std::string mode;
    if (Fails("GetModuleFileName", mode))
    {
        if (mode.rfind("as=", 0) == 0) // the program runs from this path
        {
            const int written =
                ::MultiByteToWideChar(CP_UTF8, 0, mode.c_str() + 3, -1, buffer, static_cast<int>(length));
            return written > 0 ? static_cast<DWORD>(written - 1) : 0;
        }
        if (mode == "cut") // the path was longer than the buffer
        {
            const DWORD real = ::GetModuleFileNameW(nullptr, buffer, length);
            buffer[length / 2 < real ? length / 2 : real] = L'\0';
            return length;
        }
        return 0;
    }
    return ::GetModuleFileNameW(nullptr, buffer, length);
}

// "probe": at the moment the program is started, tries what another program
// of the user's would: to open it for writing, and to rename it and its folder.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    faults::sShellExecute run{info->fMask, info->hwnd, info->lpVerb != nullptr ? info->lpVerb : L"",
                              info->lpFile != nullptr ? info->lpFile : L"",
                              info->lpParameters != nullptr ? info->lpParameters : L""};
    std::string mode;
    const bool fails = Fails("ShellExecuteEx", mode);
    if (fails && mode == "probe")
    {
        const cHandle writer(::CreateFileW(run.file.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        run.copyOpenedForWriting = writer.IsValid();
        run.copyRenamed = ::MoveFileW(run.file.c_str(), (run.file + L".moved").c_str()) != FALSE;
        const std::wstring folder = run.file.substr(0, run.file.rfind(L'\\'));
        run.folderRenamed = ::MoveFileW(folder.c_str(), (folder + L".moved").c_str()) != FALSE;
    }
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        g_lastShellExecute = run;
    }
    if (fails && mode == "nohandle") // started through an existing process: no handle
    {
        info->hProcess = nullptr;
        return TRUE;
    }
    if (fails && mode != "probe")
    {
        ::SetLastError(ERROR_CANCELLED); // the user declined the prompt
        return FALSE;
    }
    return ::ShellExecuteExW(info);
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* code)
{
    std::string mode;
    if (Fails("GetExitCodeProcess", mode))
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::GetExitCodeProcess(process, code);
}

HRESULT CoCreateGuid(GUID* id)
{
    std::string mode;
    if (Fails("CoCreateGuid", mode))
    {
        if (mode == "fixed") // a name that a test can know in advance
        {
            *id = GUID{0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
            return S_OK;
        }
        return E_FAIL;
    }
    return ::CoCreateGuid(id);
}

// Wine keeps no security descriptor on files (it shows one made from the Unix
// permissions), so the descriptor that Windows would apply to a new folder is
// recorded here.
NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options)
{
    const bool newFolder = disposition == FILE_CREATE && (options & FILE_DIRECTORY_FILE) != 0;
    std::string mode;
    if (newFolder && Fails("CreateDirectory", mode))
    {
        *handle = nullptr;
        return static_cast<NTSTATUS>(0xC0000022L); // STATUS_ACCESS_DENIED
    }
    if (newFolder && attributes->SecurityDescriptor != nullptr)
    {
        wchar_t* text = nullptr;
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                attributes->SecurityDescriptor, SDDL_REVISION_1,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
                nullptr))
        {
            const std::lock_guard<std::mutex> hold(g_lock);
            g_lastFolderSecurity = text;
        }
        ::LocalFree(text);
    }
    return ::NtCreateFile(handle, access, attributes, status, nullptr, fileAttributes, share, disposition,
                          options, nullptr, 0);
}

// Wine reports every file as owned by the user who runs it. "admin" reports
// each folder as an elevated installation makes it on Windows: owned by
// Administrators, changed only by SYSTEM and Administrators.
DWORD ReadFileSecurity(HANDLE file, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor)
{
    std::string mode;
    if (Fails("GetSecurityInfo", mode) && mode == "admin")
    {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, descriptor,
                nullptr))
            return ::GetLastError();
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        ::GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
        ::GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
        return ERROR_SUCCESS;
    }
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                             owner, nullptr, dacl, nullptr, descriptor);
}

wxThreadError StartThread(wxThread* thread)
{
    std::string mode;
    if (Fails("StartThread", mode))
        return wxTHREAD_NO_RESOURCE;
    // The system thread exists, suspended, once created: opened before it
    // runs, its handle tells exactly when it has ended.
    const wxThreadError created = thread->Create();
    if (created != wxTHREAD_NO_ERROR)
        return created;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        g_lastThread.Reset(::OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(thread->GetId())));
    }
    return thread->Run();
}
} // namespace sys
