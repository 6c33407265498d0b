// The test build's system calls: each forwards to Windows unless a current
// fault names it, and then fails the way Windows can fail but Wine will not,
// or answers as Windows would where Wine cannot.
#include "Faults.h"
#include "install/failure/cFailure.h"
#include "install/holders/cHandle.h"
#include "install/system/AdminOnly.h"
#include "install/system/SystemCalls.h"

#include <aclapi.h>
#include <sddl.h>
#include <wx/thread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
struct sFault
{
    std::string call;
    int occurrence = 0; // 0: every call
    bool andLater = false;
    std::string mode;
    int seen = 0;
};

// Made on first use: the program's start-up holds its own file (a call of
// this seam) before the static objects of this file are made.
struct sState
{
    std::mutex lock;
    std::vector<sFault> faults;
    // The modes asked for ("+name"), in which a call answers as Windows would
    // where Wine cannot.
    std::set<std::string> modes;
    bool loadedEnvironment = false;
    std::wstring lastFolderSecurity;
    // The descriptors of the folders made with one, by path: what Windows keeps.
    std::map<std::wstring, std::wstring> madeSecurity;
    faults::sShellExecute lastShellExecute;
    faults::sProcessStart lastProcessStart;
    cHandle lastThread;
    int threadStarts = 0;
    std::wstring lastPipeSecurity;
    unsigned long lastPipeOpenFlags = 0;
};

sState& State()
{
    static sState state;
    return state;
}

std::vector<sFault> Parse(const std::string& text, std::set<std::string>& modes)
{
    std::vector<sFault> parsed;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string rest = text.substr(start, end - start);
        start = end + 1;
        if (rest.empty())
            continue;
        if (rest[0] == '+')
        {
            modes.insert(rest.substr(1));
            continue;
        }
        sFault fault;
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
            fault.andLater = rest.back() == '+';
            rest.resize(at);
        }
        fault.call = rest;
        parsed.push_back(fault);
    }
    return parsed;
}

// The faults of the environment, once, where no test set its own.
void LoadEnvironment(sState& state)
{
    if (state.loadedEnvironment)
        return;
    state.loadedEnvironment = true;
    if (const char* text = std::getenv("VELK_FAULT"))
        state.faults = Parse(text, state.modes);
}

// Whether the mode `name` is on.
bool InMode(const char* name)
{
    sState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    LoadEnvironment(state);
    return state.modes.count(name) != 0;
}

// Whether this call of `call` is to fail; gives the fault's mode.
bool Fails(const char* call, std::string& mode)
{
    sState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    LoadEnvironment(state);
    for (sFault& fault : state.faults)
    {
        if (fault.call != call)
            continue;
        ++fault.seen;
        if (fault.occurrence != 0 && fault.seen != fault.occurrence &&
            !(fault.andLater && fault.seen > fault.occurrence))
            return false;
        mode = fault.mode;
        // Failures that are not failure texts, as a library or the allocator throws them.
        if (mode == "bad_alloc")
            throw std::bad_alloc();
        if (mode == "int")
            throw 42;
        if (mode == "empty") // an exception whose message is empty
            throw std::runtime_error("");
        if (mode == "noid") // a failure that is none of the table's
            throw failure::cFailure(static_cast<failure::eFailure>(0xFF));
        return true;
    }
    return false;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring PathOf(HANDLE handle)
{
    wchar_t path[2048];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 2048, FILE_NAME_NORMALIZED);
    return length > 0 && length < 2048 ? std::wstring(path, length) : std::wstring();
}

// Whether the entry open as `handle` is named `name` (the mode's "reparse=NAME").
bool IsNamed(HANDLE handle, const std::string& mode)
{
    const std::string prefix = "reparse=";
    if (mode.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::wstring path = PathOf(handle);
    const std::wstring name = Widen(mode.substr(prefix.size()));
    return path.size() > name.size() && path[path.size() - name.size() - 1] == L'\\' &&
           _wcsicmp(path.c_str() + path.size() - name.size(), name.c_str()) == 0;
}

// What another program of the user's would try at the moment `file` is
// started: to open it for writing, and to rename it and its folder.
void Probe(const std::wstring& file, faults::sProcessStart& record)
{
    const cHandle writer(::CreateFileW(file.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    record.copyOpenedForWriting = writer.IsValid();
    record.copyRenamed = ::MoveFileW(file.c_str(), (file + L".moved").c_str()) != FALSE;
    const std::wstring folder = file.substr(0, file.rfind(L'\\'));
    record.folderRenamed = ::MoveFileW(folder.c_str(), (folder + L".moved").c_str()) != FALSE;
}

std::wstring UserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    const cHandle held(token);
    alignas(8) unsigned char buffer[256];
    DWORD size = 0;
    wchar_t* text = nullptr;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return L"S-1-0-0";
    const std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// A descriptor of `owner` and `list` (null: no access list at all), as
// GetSecurityInfo gives one.
DWORD SelfRelative(PSID owner, PACL list, PSECURITY_DESCRIPTOR* descriptor)
{
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&absolute, owner, FALSE);
    SetSecurityDescriptorDacl(&absolute, TRUE, list, FALSE);
    DWORD size = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    *descriptor = LocalAlloc(LMEM_FIXED, size);
    return MakeSelfRelativeSD(&absolute, *descriptor, &size) ? ERROR_SUCCESS : GetLastError();
}

// Owned by Administrators, without an access list (which Wine's SDDL cannot
// write).
DWORD WithoutAccessList(PSECURITY_DESCRIPTOR* descriptor)
{
    PSID administrators = nullptr;
    ConvertStringSidToSidW(L"BA", &administrators);
    const DWORD made = SelfRelative(administrators, nullptr, descriptor);
    LocalFree(administrators);
    return made;
}

// The product's descriptor with an entry that Wine's SDDL cannot write: a
// conditional (callback) entry that lets Users write.
DWORD ConditionalDescriptor(PSECURITY_DESCRIPTOR* descriptor)
{
    PSECURITY_DESCRIPTOR product = nullptr;
    const std::wstring text = std::wstring(kAdminOnlyOwner) + kAdminOnlyAccessList;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &product,
                                                              nullptr))
        return GetLastError();
    PSID owner = nullptr;
    PACL productList = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(product, &owner, &defaulted);
    GetSecurityDescriptorDacl(product, &present, &productList, &defaulted);
    alignas(8) unsigned char listBuffer[1024];
    auto* list = reinterpret_cast<PACL>(listBuffer);
    InitializeAcl(list, sizeof(listBuffer), ACL_REVISION);
    for (DWORD i = 0; i < productList->AceCount; ++i)
    {
        void* ace = nullptr;
        GetAce(productList, i, &ace);
        AddAce(list, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize);
    }
    PSID users = nullptr;
    ConvertStringSidToSidW(L"BU", &users);
    alignas(8) unsigned char aceBuffer[128] = {};
    auto* header = reinterpret_cast<ACE_HEADER*>(aceBuffer);
    header->AceType = ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
    const DWORD sidLength = GetLengthSid(users);
    const char condition[] = "artx\0\0\0"; // an empty condition, padded to 8 bytes
    header->AceSize = static_cast<WORD>(sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLength + 8);
    *reinterpret_cast<ACCESS_MASK*>(aceBuffer + sizeof(ACE_HEADER)) = FILE_ALL_ACCESS;
    CopySid(sidLength, aceBuffer + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK), users);
    std::memcpy(aceBuffer + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLength, condition, 8);
    AddAce(list, ACL_REVISION, MAXDWORD, aceBuffer, header->AceSize);
    LocalFree(users);

    const DWORD made = SelfRelative(owner, list, descriptor);
    LocalFree(product);
    return made;
}

// A descriptor made from SDDL text, or one that Wine's SDDL cannot write.
enum eMade
{
    kFromText,
    kConditional,
    kWithoutAccessList
};

DWORD FromText(const std::wstring& text, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor,
               eMade made = kFromText)
{
    if (made != kFromText)
    {
        const DWORD result =
            made == kConditional ? ConditionalDescriptor(descriptor) : WithoutAccessList(descriptor);
        if (result != ERROR_SUCCESS)
            return result;
    }
    else if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, descriptor,
                                                                   nullptr))
        return GetLastError();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
    GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
    return ERROR_SUCCESS;
}
// What a program that connects to the report channel named in `parameters`
// (" -report=NAME") does when it closes its end again at once.
void ConnectAndClose(const std::wstring& parameters)
{
    const std::wstring argument = L" -report=";
    const size_t at = parameters.find(argument);
    if (at == std::wstring::npos)
        return;
    const size_t start = at + argument.size();
    const size_t end = parameters.find(L' ', start);
    const std::wstring name = parameters.substr(start, end == std::wstring::npos ? end : end - start);
    const cHandle client(::CreateFileW((L"\\\\.\\pipe\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
}
} // namespace

namespace faults
{
void Set(const std::string& faults)
{
    sState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.loadedEnvironment = true;
    state.faults = Parse(faults, state.modes);
}

void Clear()
{
    Set(std::string());
}

void Reset(const std::string& modes)
{
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().modes.clear();
    }
    Clear();
    Set(modes);
}

std::wstring LastFolderSecurity()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().lastFolderSecurity;
}

sShellExecute LastShellExecute()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().lastShellExecute;
}

sProcessStart LastProcessStart()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().lastProcessStart;
}

std::wstring LastPipeSecurity()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().lastPipeSecurity;
}

unsigned long LastPipeOpenFlags()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().lastPipeOpenFlags;
}

int ThreadStarts()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    return State().threadStarts;
}

bool WaitForLastThread(unsigned long milliseconds)
{
    HANDLE thread = nullptr;
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        thread = State().lastThread.Get();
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
        if (mode == "lying") // part of the data is written, all of it reported
        {
            const BOOL wrote = ::WriteFile(file, data, size / 2, written, nullptr);
            *written = size;
            return wrote;
        }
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

NTSTATUS RenameEntry(HANDLE entry, FILE_RENAME_INFO* rename, ULONG size)
{
    std::string mode;
    if (Fails("Rename", mode))
    {
        if (mode == "inuse")                           // as Windows refuses a file in use
            return static_cast<NTSTATUS>(0xC0000043L); // STATUS_SHARING_VIOLATION
        if (mode == "denied")                          // as Wine refuses one of two renames at once
            return static_cast<NTSTATUS>(0xC0000022L); // STATUS_ACCESS_DENIED
        return static_cast<NTSTATUS>(0xC000007FL);     // STATUS_DISK_FULL
    }
    IO_STATUS_BLOCK status;
    return ::NtSetInformationFile(entry, &status, rename, size, FileRenameInformation);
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
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return ::GetSystemWindowsDirectoryW(buffer, length);
}

// Wine names no file whose path is longer than MAX_PATH: it answers
// ERROR_MORE_DATA whatever the buffer. In the mode "+longpaths" answered then
// as Windows does, from the name that NtQueryObject gives ("\\??\\C:\\...").
// A fault: the system cannot name the entry.
DWORD GetFinalPathName(HANDLE handle, wchar_t* buffer, DWORD length, DWORD flags)
{
    std::string mode;
    if (Fails("GetFinalPathName", mode))
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const DWORD named = ::GetFinalPathNameByHandleW(handle, buffer, length, flags);
    if (named != 0 || ::GetLastError() != ERROR_MORE_DATA || !InMode("longpaths"))
        return named;
    alignas(8) unsigned char information[8192];
    ULONG size = 0;
    if (::NtQueryObject(handle, static_cast<OBJECT_INFORMATION_CLASS>(1), information, sizeof(information),
                        &size) < 0) // ObjectNameInformation
        return 0;
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(information);
    const std::wstring text(name->Buffer, name->Length / sizeof(wchar_t));
    if (text.rfind(L"\\??\\", 0) != 0)
        return 0;
    const std::wstring path = L"\\\\?\\" + text.substr(4);
    if (path.size() >= length)
        return static_cast<DWORD>(path.size() + 1);
    path.copy(buffer, path.size());
    buffer[path.size()] = L'\0';
    return static_cast<DWORD>(path.size());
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

HRESULT QueryPersistStream(IShellLinkW* link, IPersistStream** stream)
{
    std::string mode;
    if (Fails("QueryInterface", mode))
    {
        *stream = nullptr;
        return E_NOINTERFACE;
    }
    return link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(stream));
}

HRESULT SavePersistStream(IPersistStream* link, IStream* stream)
{
    std::string mode;
    if (Fails("Save", mode))
        return STG_E_MEDIUMFULL;
    return link->Save(stream, TRUE);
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
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return ::GetModuleFileNameW(nullptr, buffer, length);
}

HANDLE OpenRunningFile(const wchar_t* path)
{
    std::string mode;
    if (Fails("OpenRunningFile", mode))
    {
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

BOOL OpenProcessToken(DWORD access, HANDLE* token)
{
    std::string mode;
    if (Fails("OpenProcessToken", mode))
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::OpenProcessToken(::GetCurrentProcess(), access, token);
}

// TokenElevation: Wine runs every process elevated; "TokenElevation:limited"
// answers as Windows does for a user's process, "TokenElevation" fails.
// TokenLinkedToken: "LinkedToken" answers that there is none, as with UAC off
// or for the built-in Administrator.
BOOL QueryProcessToken(TOKEN_INFORMATION_CLASS kind, void* information, DWORD size)
{
    std::string mode;
    if (kind == TokenElevation && Fails("TokenElevation", mode))
    {
        if (mode == "limited")
        {
            static_cast<TOKEN_ELEVATION*>(information)->TokenIsElevated = 0;
            return TRUE;
        }
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool linked = kind == TokenLinkedToken;
    const bool noLinked = linked && Fails("LinkedToken", mode);
    cHandle token;
    DWORD returned = 0;
    const BOOL read = !noLinked && OpenProcessToken(TOKEN_QUERY, token.Receive()) &&
                      ::GetTokenInformation(token.Get(), kind, information, size, &returned);
    if (noLinked)
        ::SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
    return read;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    faults::sShellExecute run{info->fMask,
                              info->hwnd,
                              info->lpVerb != nullptr ? info->lpVerb : L"",
                              info->lpFile != nullptr ? info->lpFile : L"",
                              info->lpParameters != nullptr ? info->lpParameters : L"",
                              info->lpDirectory != nullptr ? info->lpDirectory : L""};
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().lastShellExecute = run;
    }
    std::string mode;
    if (!Fails("ShellExecuteEx", mode))
        return ::ShellExecuteExW(info);
    if (mode == "connectfirst") // another program on the report channel before the window listens
    {
        ConnectAndClose(run.parameters);
        return ::ShellExecuteExW(info);
    }
    if (mode == "nohandle") // started through an existing process: no handle
    {
        info->hProcess = nullptr;
        return TRUE;
    }
    ::SetLastError(ERROR_CANCELLED); // the user declined the prompt
    return FALSE;
}

// In the mode "+pipes" a pipe asked for as the first instance of its name
// is refused where a pipe of that name exists (made by another process, or
// by this one), as Windows refuses it; Wine makes it.
HANDLE CreateNamedPipe(const wchar_t* name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outSize,
                       DWORD inSize, SECURITY_ATTRIBUTES* attributes)
{
    if (attributes != nullptr && attributes->lpSecurityDescriptor != nullptr)
    {
        wchar_t* text = nullptr;
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                attributes->lpSecurityDescriptor, SDDL_REVISION_1,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
                nullptr))
        {
            const std::lock_guard<std::mutex> hold(State().lock);
            State().lastPipeSecurity = text;
        }
        ::LocalFree(text);
    }
    if (InMode("pipes") && (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) != 0)
    {
        const bool exists = ::WaitNamedPipeW(name, 1) || ::GetLastError() != ERROR_FILE_NOT_FOUND;
        if (exists)
        {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    return ::CreateNamedPipeW(name, openMode, pipeMode, maxInstances, outSize, inSize, 0, attributes);
}

// Records the flags, among them the security quality of service that
// decides whether the pipe's server may act as this client (Wine ignores it).
HANDLE OpenPipe(const wchar_t* name, DWORD flags)
{
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().lastPipeOpenFlags = flags;
    }
    return ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

// "probe": at the moment the program is started, tries what another program
// of the user's would (Probe). Any other mode: the system refuses to start it.
BOOL CreateProcessW(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                    const void* environment, const wchar_t* directory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* started)
{
    faults::sProcessStart start;
    start.application = application != nullptr ? application : L"";
    start.commandLine = commandLine != nullptr ? commandLine : L"";
    start.directory = directory != nullptr ? directory : L"";
    start.inheritHandles = inheritHandles != FALSE;
    start.flags = flags;
    start.startupFlags = startup->dwFlags;
    start.standardHandles = (startup->dwFlags & STARTF_USESTDHANDLES) == 0 || startup->hStdInput != nullptr ||
                            startup->hStdOutput != nullptr || startup->hStdError != nullptr;
    if (environment != nullptr && (flags & CREATE_UNICODE_ENVIRONMENT) != 0)
        for (auto* entry = static_cast<const wchar_t*>(environment); *entry != L'\0';
             entry += std::wcslen(entry) + 1)
            start.environment.push_back(entry);
    std::string mode;
    const bool fails = Fails("CreateProcess", mode);
    if (fails && mode == "probe")
        Probe(start.application, start);
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().lastProcessStart = start;
    }
    if (fails && mode != "probe")
    {
        ::SetLastError(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    return ::CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, flags,
                            const_cast<void*>(environment), directory, startup, started);
}

// Whether the entry at `path` (a final path, "\\?\" in front) is the one at
// `wanted` (the mode's PATH), as Windows compares names.
bool IsAt(const std::wstring& path, const std::wstring& wanted)
{
    const std::wstring prefix = L"\\\\?\\";
    const std::wstring plain =
        path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    return _wcsicmp(plain.c_str(), wanted.c_str()) == 0;
}

// What the user of an elevated process could do without the elevation, as
// Windows would answer (Wine runs one user with one token and keeps no
// access lists): "denied" denies the user everything, "denied=RIGHTS@PATH"
// the rights RIGHTS (a number, such as 0x4 for FILE_ADD_SUBDIRECTORY) to the
// entry at PATH, each to the user's own token alone (the linked token; the
// token itself where there is none): the elevated token may do anything.
// "fails": the check itself fails. Every AccessCheck fault counts.
BOOL AccessCheck(HANDLE entry, PSECURITY_DESCRIPTOR descriptor, HANDLE token, DWORD access,
                 GENERIC_MAPPING* mapping, PRIVILEGE_SET* privileges, DWORD* privilegesSize,
                 DWORD* grantedAccess, BOOL* granted)
{
    bool fails = false;
    bool denied = false;
    {
        sState& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        LoadEnvironment(state);
        // The user's own token: with a linked token, the one that is not
        // elevated; without one (UAC off), the only token there is.
        const bool noLinkedToken =
            std::any_of(state.faults.begin(), state.faults.end(),
                        [](const sFault& fault) { return fault.call == "LinkedToken"; });
        TOKEN_ELEVATION elevation = {};
        DWORD size = 0;
        const bool usersToken = noLinkedToken || (::GetTokenInformation(token, TokenElevation, &elevation,
                                                                        sizeof(elevation), &size) &&
                                                  elevation.TokenIsElevated == 0);
        const std::wstring path = PathOf(entry);
        for (const sFault& fault : state.faults)
        {
            if (fault.call != "AccessCheck")
                continue;
            const std::string rights = "denied=";
            const size_t at = fault.mode.find('@');
            if (fault.mode == "fails")
                fails = true;
            else if (fault.mode == "denied")
                denied = denied || usersToken;
            else if (fault.mode.compare(0, rights.size(), rights) == 0 && at != std::string::npos)
                denied =
                    denied || (usersToken &&
                               (access & std::strtoul(fault.mode.c_str() + rights.size(), nullptr, 0)) != 0 &&
                               IsAt(path, Widen(fault.mode.substr(at + 1))));
        }
    }
    if (fails)
    {
        ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    if (denied)
    {
        *granted = FALSE;
        return TRUE;
    }
    return ::AccessCheck(descriptor, token, access, mapping, privileges, privilegesSize, grantedAccess,
                         granted);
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
// permissions), so the descriptor that Windows would keep for a new folder is
// recorded here, by the folder's path.
NTSTATUS NtCreateFile(HANDLE* handle, ACCESS_MASK access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, ULONG fileAttributes, ULONG share, ULONG disposition,
                      ULONG options)
{
    const bool newFolder = disposition == FILE_CREATE && (options & FILE_DIRECTORY_FILE) != 0;
    const bool existingFolder = disposition == FILE_OPEN && (options & FILE_DIRECTORY_FILE) != 0;
    std::string mode;
    if (newFolder && Fails("CreateDirectory", mode))
    {
        *handle = nullptr;
        return static_cast<NTSTATUS>(0xC0000022L); // STATUS_ACCESS_DENIED
    }
    // "OpenFolder": a folder that exists is open for removal elsewhere.
    if (existingFolder && Fails("OpenFolder", mode))
    {
        *handle = nullptr;
        return static_cast<NTSTATUS>(0xC0000043L); // STATUS_SHARING_VIOLATION
    }
    const NTSTATUS created = ::NtCreateFile(handle, access, attributes, status, nullptr, fileAttributes,
                                            share, disposition, options, nullptr, 0);
    if (created >= 0 && newFolder && attributes->SecurityDescriptor != nullptr)
    {
        wchar_t* text = nullptr;
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                attributes->SecurityDescriptor, SDDL_REVISION_1,
                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
                nullptr))
        {
            const std::lock_guard<std::mutex> hold(State().lock);
            State().lastFolderSecurity = text;
            State().madeSecurity[PathOf(*handle)] = text;
        }
        ::LocalFree(text);
    }
    return created;
}

// "reparse=NAME": the entry NAME is listed as a reparse point.
BOOL ListFolder(HANDLE folder, bool restart, void* buffer, DWORD size)
{
    const BOOL listed = ::GetFileInformationByHandleEx(
        folder, restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer, size);
    std::string mode;
    if (listed && Fails("ListFolder", mode) && mode.rfind("reparse=", 0) == 0)
    {
        const std::wstring name = Widen(mode.substr(8));
        for (auto* entry = static_cast<FILE_ID_BOTH_DIR_INFO*>(buffer);;
             entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<unsigned char*>(entry) +
                                                              entry->NextEntryOffset))
        {
            if (std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)) == name)
                entry->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            if (entry->NextEntryOffset == 0)
                break;
        }
    }
    return listed;
}

// "reparse=NAME": the entry NAME, once opened, shows as a reparse point (a
// link swapped in after the listing, opened as Windows opens it).
BOOL GetAttributeTag(HANDLE entry, FILE_ATTRIBUTE_TAG_INFO* info)
{
    const BOOL read = ::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, info, sizeof(*info));
    std::string mode;
    if (read && Fails("GetAttributeTag", mode) && IsNamed(entry, mode))
        info->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return read;
}

// In the mode "+security", a folder made with a descriptor reports it, as
// Windows keeps it. The faults report each folder so: "admin" as made by an
// elevated installation (the product's own descriptor); "users-write" that
// with an entry that lets Users write; "users-wdac" that with one that lets
// Users change the access list; "no-dacl" owned by Administrators, without
// an access list; "user-owner" that owned by the user; "conditional" that
// with a conditional entry that lets Users write; any other as Wine does.
DWORD ReadFileSecurity(HANDLE file, SECURITY_INFORMATION what, PSID* owner, PACL* dacl,
                       PSECURITY_DESCRIPTOR* descriptor)
{
    const std::wstring product = std::wstring(kAdminOnlyOwner) + kAdminOnlyAccessList;
    std::string mode;
    const bool fails = Fails("GetSecurityInfo", mode);
    if (fails && mode == "admin")
        return FromText(product, owner, dacl, descriptor);
    if (fails && mode == "users-write")
        return FromText(product + L"(A;OICI;FA;;;BU)", owner, dacl, descriptor);
    if (fails && mode == "users-wdac") // Users may change its access list
        return FromText(product + L"(A;OICI;WD;;;BU)", owner, dacl, descriptor);
    if (fails && mode == "no-dacl") // no access list: everybody may do anything
        return FromText(L"", owner, dacl, descriptor, kWithoutAccessList);
    if (fails && mode == "user-owner")
        return FromText(L"O:" + UserSid() + kAdminOnlyAccessList, owner, dacl, descriptor);
    if (fails && mode == "conditional")
        return FromText(L"", owner, dacl, descriptor, kConditional);
    if (!fails && InMode("security"))
    {
        std::wstring made;
        {
            const std::lock_guard<std::mutex> hold(State().lock);
            const auto found = State().madeSecurity.find(PathOf(file));
            if (found != State().madeSecurity.end())
                made = found->second;
        }
        if (!made.empty())
            return FromText(made, owner, dacl, descriptor);
    }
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

// Wine's Restart Manager lists no process; these answer as Windows would.
// "holder=TITLE": this process holds the file, and calls itself TITLE (in
// UTF-8).
// "process=ID": the process ID does, with its start time, and calls itself
// "VELK-360". "stale=ID": the process that had the id ID before, which has
// ended since (its start time is another).
DWORD RmGetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* processes, DWORD* reasons)
{
    std::string mode;
    if (!Fails("RmGetList", mode))
        return ::RmGetList(session, needed, count, processes, reasons);
    *reasons = RmRebootReasonNone;
    *needed = 1;
    if (*count < 1)
        return ERROR_MORE_DATA;
    *count = 1;
    RM_PROCESS_INFO& holder = processes[0];
    holder = RM_PROCESS_INFO{};
    holder.ApplicationType = RmMainWindow;
    std::wstring title = L"VELK-360";
    if (mode.rfind("holder=", 0) == 0)
    {
        holder.Process.dwProcessId = ::GetCurrentProcessId();
        // In UTF-8, so that a test can give any title.
        const std::string text = mode.substr(7);
        title.assign(text.size(), L'\0');
        title.resize(
            static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                      &title[0], static_cast<int>(title.size()))));
    }
    else if (mode.rfind("process=", 0) == 0 || mode.rfind("stale=", 0) == 0)
        holder.Process.dwProcessId =
            static_cast<DWORD>(std::strtoul(mode.c_str() + mode.find('=') + 1, nullptr, 10));
    const cHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, holder.Process.dwProcessId));
    FILETIME exited, kernel, user;
    ::GetProcessTimes(process.Get(), &holder.Process.ProcessStartTime, &exited, &kernel, &user);
    if (mode.rfind("stale=", 0) == 0)
        --holder.Process.ProcessStartTime.dwLowDateTime;
    title.copy(holder.strAppName, CCH_RM_MAX_APP_NAME);
    return ERROR_SUCCESS;
}

DWORD RmEndSession(DWORD session)
{
    return ::RmEndSession(session);
}

// In the mode "+threads" the thread's handle is kept, so that a test can wait
// for its end (faults::WaitForLastThread).
// Wine refuses SPI_SETHIGHCONTRAST and always answers that high contrast is
// off: in the mode "+highcontrast" answered on, as Windows does while it is.
// A fault: the system cannot say.
BOOL GetHighContrast(HIGHCONTRASTW* contrast)
{
    std::string mode;
    if (Fails("GetHighContrast", mode))
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(*contrast), contrast, 0))
        return FALSE;
    if (InMode("highcontrast"))
        contrast->dwFlags |= HCF_HIGHCONTRASTON;
    return TRUE;
}

bool StartThread(wxThread* thread)
{
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        ++State().threadStarts;
    }
    std::string mode;
    if (Fails("StartThread", mode))
        return false;
    if (!InMode("threads"))
        return thread->Run() == wxTHREAD_NO_ERROR;
    // The system thread exists, suspended, once created: opened before it
    // runs, its handle tells exactly when it has ended.
    if (thread->Create() != wxTHREAD_NO_ERROR)
        return false;
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().lastThread.Reset(::OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(thread->GetId())));
    }
    return thread->Run() == wxTHREAD_NO_ERROR;
}
} // namespace sys
