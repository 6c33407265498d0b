#include "TestSupport.h"

#include "Facts.h"
#include "cFindHandle.h"
#include "install/failure/FailureTexts.h"
#include "install/holders/cComPtr.h"
#include "install/holders/cHandle.h"

#include <sddl.h>
#include <tlhelp32.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <stdexcept>

namespace test
{
std::optional<failure::cFailure> FailureThrownBy(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const failure::cFailure& failure)
    {
        return failure;
    }
    return std::nullopt;
}

std::string FailureOf(const std::function<void()>& step)
{
    const std::optional<failure::cFailure> failed = FailureThrownBy(step);
    return failed ? failure::TextOf(failed->Id()) : "";
}

std::wstring Widen(const std::string& text)
{
    // The conversion call treats a length of zero as an error, so empty text is answered before
    // it.
    if (text.empty())
        return {};
    // The first call only measures. As the length is passed explicitly, no terminator is counted:
    // the two UTF-8 bytes of "é" give a length of 1, and the string gets exactly that size.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    // Measured first as in Widen, here in bytes: one wide "é" gives 2.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

std::wstring FromUnixPath(const char* path)
{
    std::wstring result = L"Z:" + Widen(path);
    for (auto& c : result)
        if (c == L'/')
            c = L'\\';
    return result;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path);
    // The text is copied before the buffer is freed. The buffer is to be freed after a failure
    // too, and CoTaskMemFree accepts null.
    std::wstring text = SUCCEEDED(result) ? path : L"";
    CoTaskMemFree(path);
    if (text.empty())
        throw std::runtime_error("known folder not available");
    return text;
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH];
    // The path comes with its trailing backslash, so callers append a name directly. Windows takes
    // it from TMP, then TEMP: while a cUsersVariables lives, this gives that object's folder.
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    return std::wstring(buffer, length);
}

std::wstring ThisProgram()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

bool Exists(const std::wstring& path)
{
    // True for folders as well as files, since both have attributes.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ContentFacts(const std::string& content)
{
    // The inner call, with no data, gives the start value that zlib wants for a new checksum.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()),
                            static_cast<uInt>(content.size()));
    char facts[64];
    std::snprintf(facts, sizeof(facts), "%zu bytes, CRC-32 0x%08lx", content.size(), crc);
    return facts;
}

std::string FileFacts(const std::wstring& path)
{
    // Asked first because ReadAll throws for a missing file, while a failure message needs a text.
    if (!Exists(path))
        return "no file";
    const std::vector<char> content = ReadAll(path);
    return ContentFacts(std::string(content.begin(), content.end()));
}

std::vector<char> ReadAll(const std::wstring& path)
{
    // Binary mode keeps "\r\n" as two bytes, so sizes and checksums are those of the file on disk.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Narrow(path));
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::wstring& path, const std::string& content)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    // A failed open leaves the stream in a failed state as well, so this one check also reports a
    // path that cannot be opened.
    if (!out)
        throw std::runtime_error("cannot write " + Narrow(path));
}

std::vector<std::wstring> List(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const cFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    // A folder that is missing or cannot be searched gives an empty list, not an exception.
    // Callers can therefore list folders that may not exist.
    if (!search.IsValid())
        return names;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
}

// Wine starts a Unix program without a process handle to wait on: what it
// did is waited for instead, until `done` or the time limit.
static void RunUnix(const std::wstring& program, const std::wstring& arguments,
                    const std::function<bool()>& done)
{
    // CreateProcessW may write into the command line, so it needs a buffer of its own, not a
    // constant. The quotes keep a program path with spaces together as the first argument.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start " + Narrow(program));
    const cHandle thread(process.hThread);
    const cHandle unixProcess(process.hProcess);
    // The effect is looked for before the limit, so one that is already there costs no sleep. With
    // a limit of 60000 ms there are at most 6000 sleeps of 10 ms; time spent in `done` itself is
    // not counted.
    for (DWORD waited = 0; !done(); waited += 10)
    {
        if (waited >= kRunLimitMs)
            throw std::runtime_error("no effect of " + Narrow(commandLine));
        Sleep(10);
    }
}

// Removes a file, a link or a whole folder, and does nothing when the path is missing, so clean-up
// code can call it without asking first.
void RemoveTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A link goes itself, never what it leads to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    {
        RemoveUnixLink(path);
        return;
    }
    // A read-only attribute would make the deletion below fail.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        // The contents go first because RemoveDirectoryW takes only an empty folder. List has
        // finished its search before the first deletion, so no open search handle holds the
        // folder.
        for (const auto& name : List(path))
            RemoveTree(path + L"\\" + name);
        RemoveDirectoryW(path.c_str());
    }
    else
        DeleteFileW(path.c_str());
}

std::string UnixPath(const std::wstring& path)
{
    using tToUnix = char*(CDECL*)(const wchar_t*);
    // Only Wine's kernel32 exports this function, so it is looked up at run time, once, and null
    // means real Windows. The cast by way of void* joins two unrelated function pointer types.
    static const auto toUnix = reinterpret_cast<tToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        throw std::runtime_error("not running under Wine");
    char* unix = toUnix(path.c_str());
    if (unix == nullptr)
        throw std::runtime_error("no Unix path for " + Narrow(path));
    const std::string result = unix;
    // Wine allocates the text on the process heap and leaves it to the caller, so it is freed
    // there after being copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

void RemoveUnixLink(const std::wstring& link)
{
    // Works on the link's own Unix path, since rm removes a link and not its target. The removal
    // counts as done once Windows calls no longer find the path.
    RunUnix(L"Z:\\bin\\rm", L"-f \"" + Widen(UnixPath(link)) + L"\"",
            [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

void MakeUnixLink(const std::wstring& link, const std::string& target)
{
    // The target is passed as it stands, without conversion, so a relative one stays relative to
    // the link's folder. Only the link's own path is turned into its Unix form.
    RunUnix(L"Z:\\bin\\ln", L"-s \"" + Widen(target) + L"\" \"" + Widen(UnixPath(link)) + L"\"",
            [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

sAccess AccessOf(const std::wstring& sddl)
{
    sAccess access;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return access;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    access.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        GetAce(dacl, i, &ace);
        if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
        {
            ++access.otherAces;
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        wchar_t* sid = nullptr;
        ConvertSidToStringSidW(&allowed->SidStart, &sid);
        access.allowed.emplace_back(sid != nullptr ? sid : L"?", allowed->Mask);
        LocalFree(sid);
    }
    LocalFree(descriptor);
    return access;
}

std::wstring ShortcutTarget(const std::wstring& shortcut)
{
    // COM must already be initialised on the calling thread, or the object cannot be created.
    cComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive()))))
        throw std::runtime_error("no shell link object");
    cComPtr<IPersistFile> file;
    wchar_t target[MAX_PATH] = L"";
    // Load fills the same object that GetPath then reads, so the order matters. If a step fails
    // the result is empty, and a caller sees a shortcut without a target. SLGP_RAWPATH leaves
    // environment variables in the path unexpanded.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) &&
        SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
        FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
        target[0] = L'\0';
    return target;
}

namespace
{
// An inheritable handle of a new file for a child's standard output.
HANDLE OutputFile(const std::wstring& path)
{
    // TRUE makes the handle inheritable; without it the child could not write to it, even when
    // started with inheritance on.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts a program; gives its process handle, or null when it did not start.
HANDLE StartProcess(const std::wstring& program, const std::wstring& arguments, bool detached, HANDLE output,
                    HANDLE errors = nullptr)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (detached || output != nullptr || errors != nullptr)
    {
        startup.dwFlags = STARTF_USESTDHANDLES; // the others null
        startup.hStdOutput = output;
        startup.hStdError = errors;
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        output != nullptr || errors != nullptr, detached ? DETACHED_PROCESS : 0, nullptr,
                        nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits until the process has ended, or ends it at the time limit.
sExit WaitOrEnd(const cHandle& process, DWORD timeoutMs)
{
    if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_TIMEOUT)
    {
        TerminateProcess(process.Get(), WAIT_TIMEOUT);
        WaitForSingleObject(process.Get(), INFINITE);
        return kStillRunning;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    return Exited(code);
}

// What a program wrote into a file, line ends as "\n"; the file removed.
std::string TakeOutput(const std::wstring& path)
{
    std::string text;
    for (char c : ReadAll(path))
        if (c != '\r')
            text += c;
    DeleteFileW(path.c_str());
    return text;
}
} // namespace

void PrintTo(const sExit& exit, std::ostream* out)
{
    if (exit.timedOut)
        *out << "still running at its time limit, ended by the test";
    else
        *out << "exit code " << exit.code;
}

sExit Run(const std::wstring& program, const std::wstring& arguments, const sRunOptions& options)
{
    const std::wstring outputPath = TempFolder() + L"velk-child-output.txt";
    const std::wstring errorsPath = TempFolder() + L"velk-child-errors.txt";
    cHandle outputFile(options.output != nullptr ? OutputFile(outputPath) : nullptr);
    cHandle errorsFile(options.errors != nullptr ? OutputFile(errorsPath) : nullptr);
    // The faults of the test's own environment (its modes, say), and those
    // of this run.
    char base[1024] = "";
    const DWORD baseLength = GetEnvironmentVariableA("VELK_FAULT", base, sizeof(base));
    const std::string faults = std::string(base, baseLength < sizeof(base) ? baseLength : 0);
    SetEnvironment("VELK_FAULT",
                   faults + (faults.empty() || options.fault.empty() ? "" : ";") + options.fault);
    const cHandle process(
        StartProcess(program, arguments, options.detached, outputFile.Get(), errorsFile.Get()));
    const DWORD error = GetLastError();
    SetEnvironment("VELK_FAULT", faults);
    if (!process.IsValid())
        throw std::runtime_error("cannot start " + Narrow(program) + ": error " + std::to_string(error));
    const sExit exit = WaitOrEnd(process, options.timeoutMs);
    outputFile.Close();
    errorsFile.Close();
    if (options.output != nullptr)
        *options.output = TakeOutput(outputPath);
    if (options.errors != nullptr)
        *options.errors = TakeOutput(errorsPath);
    return exit;
}

cProcess::cProcess(const std::wstring& program, const std::wstring& arguments)
    : m_process(StartProcess(program, arguments, false, nullptr))
{
    // The destructor does not run when a constructor throws, so nothing is terminated here; the
    // member still cleans up after itself.
    if (!m_process.IsValid())
        throw std::runtime_error("cannot start " + Narrow(program));
}

cProcess::~cProcess()
{
    // After Finish the process has already ended; this call then fails without effect and the wait
    // returns at once.
    TerminateProcess(m_process.Get(), 1);
    WaitForSingleObject(m_process.Get(), INFINITE);
}

sExit cProcess::Finish(DWORD timeoutMs)
{
    return WaitOrEnd(m_process, timeoutMs);
}

void EndProcessesNamed(const wchar_t* name)
{
    const cHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    // The snapshot is fixed when taken: a process started during the loop is not found. Names are
    // compared without regard to case, as Windows does for files.
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0)
        {
            const cHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 10000);
        }
}

std::vector<sExit> RunTogether(const std::wstring& program, const std::wstring& arguments, int count,
                               DWORD timeoutMs)
{
    // A list: its holders never move, and each closes its handle on any way out.
    std::list<cHandle> processes;
    for (int i = 0; i < count; ++i)
    {
        // All copies are started before the first wait, so that they can overlap.
        processes.emplace_back(StartProcess(program, arguments, false, nullptr));
        if (!processes.back().IsValid())
            throw std::runtime_error("cannot start " + Narrow(program));
    }
    std::vector<sExit> exits;
    for (const cHandle& process : processes)
        exits.push_back(WaitOrEnd(process, timeoutMs));
    return exits;
}

void SetEnvironment(const char* name, const std::string& value)
{
    // Null removes the variable, so one that exists with an empty value cannot be made this way.
    SetEnvironmentVariableW(Widen(name).c_str(), value.empty() ? nullptr : Widen(value).c_str());
}

namespace
{
void SetRegistryVariable(HKEY root, const wchar_t* key, const char* name, const std::string& value)
{
    HKEY opened = nullptr;
    // Opens the key or creates it. Without the right to write there, as for the machine's key
    // without elevation, the function leaves everything as it is and reports nothing.
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring wideName = Widen(name);
    const std::wstring wideValue = Widen(value);
    if (value.empty())
        RegDeleteValueW(opened, wideName.c_str());
    else
        RegSetValueExW(opened, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideValue.c_str()),
                       static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}
} // namespace

void SetMachineVariable(const char* name, const std::string& value)
{
    SetRegistryVariable(HKEY_LOCAL_MACHINE,
                        L"System\\CurrentControlSet\\Control\\Session Manager\\Environment", name, value);
}

void SetUserVariable(const char* name, const std::string& value)
{
    SetRegistryVariable(HKEY_CURRENT_USER, L"Environment", name, value);
}

std::function<void()> RedirectShellFolder(HKEY root, const wchar_t* name, const std::wstring& path)
{
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY folders = nullptr;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &folders,
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("shell folders key not opened");
    wchar_t old[1024];
    DWORD size = sizeof(old);
    DWORD type = REG_EXPAND_SZ;
    const bool hadValue =
        RegQueryValueExW(folders, name, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    RegSetValueExW(folders, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    const std::wstring oldValue = hadValue ? std::wstring(old) : std::wstring();
    return [folders, name, hadValue, oldValue]
    {
        if (hadValue)
            RegSetValueExW(folders, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(oldValue.c_str()),
                           static_cast<DWORD>((oldValue.size() + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(folders, name);
        RegCloseKey(folders);
    };
}

std::wstring LocalPrograms()
{
    return KnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
}

sInstallPaths InstallPaths(bool allUsers)
{
    sInstallPaths paths;
    std::wstring programFiles;
    if (allUsers)
        programFiles = KnownFolder(FOLDERID_ProgramFiles);
    else
    {
        // Wine has no per-user program files folder; the installer then uses
        // its documented default under LocalAppData.
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_UserProgramFiles, 0, nullptr, &path)))
            programFiles = path;
        else
            programFiles = LocalPrograms();
        CoTaskMemFree(path);
    }
    paths.programFolder = programFiles + L"\\" + facts::kProgramFolder;
    paths.programFile = paths.programFolder + L"\\" + facts::kProgramFile;
    paths.startMenuShortcut =
        KnownFolder(allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs) + L"\\" + facts::kShortcutFile;
    paths.desktopShortcut =
        KnownFolder(allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop) + L"\\" + facts::kShortcutFile;
    return paths;
}

std::wstring SystemTempFolder()
{
    wchar_t windows[MAX_PATH];
    // Asks the system and not the variables windir or TEMP, so the result stays the same while
    // cUsersVariables has changed them.
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring temp = std::wstring(windows, length) + L"\\Temp";
    // As the file system spells it, as the installer reads it back.
    WIN32_FIND_DATAW entry;
    // A search for the exact name, without a wildcard, returns the entry as stored: if the folder
    // is "temp" on disk, the result ends in "\temp\". Surroundings compares paths with case and
    // relies on this.
    const cFindHandle search(FindFirstFileW(temp.c_str(), &entry));
    return std::wstring(windows, length) + L"\\" + (search.IsValid() ? entry.cFileName : L"Temp") + L"\\";
}

std::vector<std::wstring> DriverFolders()
{
    std::vector<std::wstring> folders;
    for (const std::wstring& temp : {TempFolder(), SystemTempFolder()})
        for (const auto& name : List(temp))
            if (name.rfind(facts::kUniquePrefix, 0) == 0)
                folders.push_back(temp + name + L"\\");
    return folders;
}

std::vector<std::wstring> DriverSetupFiles()
{
    std::vector<std::wstring> folders = DriverFolders();
    folders.push_back(TempFolder());
    folders.push_back(SystemTempFolder());
    std::vector<std::wstring> files;
    for (const auto& folder : folders)
        if (Exists(folder + facts::kDriverSetupFile))
            files.push_back(folder + facts::kDriverSetupFile);
    return files;
}

std::vector<std::string> DriverRunLog()
{
    const std::wstring log = SystemTempFolder() + facts::kStandinLogFile;
    std::vector<std::string> lines;
    if (!Exists(log))
        return lines;
    std::string line;
    for (char c : ReadAll(log))
        if (c == '\n')
            lines.push_back(std::move(line)), line.clear();
        else if (c != '\r')
            line += c;
    return lines;
}

namespace
{
// The text between `open` and the next "]" from `at` on.
std::wstring Field(const std::string& line, const char* open)
{
    const size_t start = line.find(open);
    if (start == std::string::npos)
        return L"<none>";
    const size_t from = start + std::strlen(open);
    // When no "]" follows, the length computed from npos is longer than the rest of the line, and
    // substr then takes all of that rest.
    return Widen(line.substr(from, line.find(']', from) - from));
}
} // namespace

sDriverRun LastDriverRun()
{
    const std::vector<std::string> log = DriverRunLog();
    sDriverRun run;
    if (log.empty())
    {
        run.program = L"<no run>";
        return run;
    }
    const std::string& line = log.back();
    const size_t args = line.find(" args [");
    run.program = Widen(line.substr(4, args == std::string::npos ? std::string::npos : args - 4));
    run.workingFolder = Field(line, "] in [");
    run.temp = Field(line, "] temp [");
    run.tmp = Field(line, "] tmp [");
    run.path = Field(line, "] path [");
    run.handles = Field(line, "] handles [");
    run.beside = Field(line, "] beside [");
    return run;
}

std::string Surroundings(const sDriverRun& run)
{
    const std::wstring folder = run.program.substr(0, run.program.rfind(L'\\'));
    const auto relative = [&](const std::wstring& path) {
        return path == folder ? "its folder" : path == folder + L"\\Temp" ? "its Temp" : Narrow(path);
    };
    const bool inSystemTemp = folder.rfind(SystemTempFolder() + facts::kUniquePrefix, 0) == 0;
    return (inSystemTemp ? std::string("its folder in the system's temporary folder") : Narrow(folder)) +
           ", working folder " + relative(run.workingFolder) + ", TEMP " + relative(run.temp) + ", TMP " +
           relative(run.tmp);
}

std::vector<std::wstring> LastDriverEnvironment()
{
    const std::wstring file = SystemTempFolder() + facts::kStandinEnvironmentFile;
    std::vector<std::wstring> variables;
    if (!Exists(file))
        return variables;
    const std::vector<char> text = ReadAll(file);
    std::string line;
    for (char c : text)
        if (c == '\n')
            variables.push_back(Widen(line)), line.clear();
        else if (c != '\r')
            line += c;
    return variables;
}

std::vector<std::wstring> OwnEnvironment()
{
    std::vector<std::wstring> variables;
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a row of zero-terminated strings with an empty one at its end. For "A=1" the
    // step is 3 + 1 = 4 characters, to the start of the next entry.
    for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1)
        variables.push_back(entry);
    FreeEnvironmentStringsW(block);
    return variables;
}

namespace
{
// Names that only the user's setting puts in an environment.
const char* const kUsersOwnNames[] = {"__COMPAT_LAYER", "COR_ENABLE_PROFILING", "COR_PROFILER",
                                      "COR_PROFILER_PATH", "VELK_USERS_OWN"};

std::string Variable(const char* name)
{
    // A variable holds at most 32767 characters, so with its terminator it fits. Unset and empty
    // both come back as empty text.
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(Widen(name).c_str(), value, 32768);
    return length > 0 && length < 32768 ? Narrow(std::wstring(value, length)) : std::string();
}
} // namespace

cUsersVariables::cUsersVariables(const std::wstring& folder) : m_folder(folder)
{
    const std::string path = Narrow(folder);
    // The whole table is built before anything is set, so PATH still includes the old search path
    // and programs remain findable through it.
    const std::pair<const char*, std::string> variables[] = {
        {"ComSpec", path + "\\cmd.exe"},
        {"PATHEXT", ".VELK;.EXE"},
        {"windir", path},
        {"SystemRoot", path},
        {"TEMP", path},
        {"TMP", path},
        {"PATH", path + ";" + Variable("PATH")},
        {"PSModulePath", path},
        {"__COMPAT_LAYER", "RunAsInvoker " + path},
        {"COR_ENABLE_PROFILING", "1"},
        {"COR_PROFILER", "{00000000-0000-0000-0000-00000000BEEF}"},
        {"COR_PROFILER_PATH", path + "\\profiler.dll"},
        {"VELK_USERS_OWN", path},
    };
    for (const auto& [name, value] : variables)
    {
        // Saved before it is overwritten. An unset variable is saved as empty text, which makes
        // SetEnvironment remove it again in the destructor.
        m_previous.emplace_back(name, Variable(name));
        SetEnvironment(name, value);
        SetUserVariable(name, value);
    }
}

cUsersVariables::~cUsersVariables()
{
    for (const auto& [name, value] : m_previous)
    {
        SetEnvironment(name.c_str(), value);
        SetUserVariable(name.c_str(), "");
    }
}

std::vector<std::wstring> cUsersVariables::FoundIn(const std::vector<std::wstring>& environment) const
{
    std::vector<std::wstring> found;
    for (const std::wstring& entry : environment)
    {
        // The search starts at 1 because Windows keeps entries such as "=C:=C:\folder", whose name
        // begins with "=". From 0 their name would be empty.
        const std::wstring name = entry.substr(0, entry.find(L'=', 1));
        bool usersOwn = false;
        for (const char* own : kUsersOwnNames)
            usersOwn = usersOwn || _wcsicmp(name.c_str(), Widen(own).c_str()) == 0;
        // Values such as COR_ENABLE_PROFILING=1 do not contain the folder, so these are recognised
        // by name. A common name such as TEMP counts only when its value contains the folder.
        if (usersOwn || entry.find(m_folder) != std::wstring::npos)
            found.push_back(entry);
    }
    return found;
}

int DriverRuns()
{
    return static_cast<int>(DriverRunLog().size());
}

std::wstring DriverThatRan()
{
    return SystemTempFolder() + facts::kStandinRanFile;
}

sLeftOnDisk LeftOnDisk(bool allUsers)
{
    // The shortcuts and program paths depend on the scope; the driver counts below cover both
    // temporary folders whatever the scope.
    const sInstallPaths paths = InstallPaths(allUsers);
    sLeftOnDisk left;
    left.programFolder = Exists(paths.programFolder);
    left.programFile = Exists(paths.programFile);
    left.startMenuShortcut = Exists(paths.startMenuShortcut);
    left.desktopShortcut = Exists(paths.desktopShortcut);
    left.driverSetupFiles = DriverSetupFiles().size();
    left.driverFolders = DriverFolders().size();
    left.driverRuns = DriverRuns();
    return left;
}

void PrintTo(const sLeftOnDisk& left, std::ostream* out)
{
    *out << "{programFolder " << left.programFolder << ", programFile " << left.programFile
         << ", startMenuShortcut " << left.startMenuShortcut << ", desktopShortcut " << left.desktopShortcut
         << ", driverSetupFiles " << left.driverSetupFiles << ", driverFolders " << left.driverFolders
         << ", driverRuns " << left.driverRuns << "}";
}

void RemoveInstallation()
{
    for (const bool allUsers : {false, true})
    {
        const sInstallPaths paths = InstallPaths(allUsers);
        RemoveTree(paths.programFolder);
        RemoveTree(paths.startMenuShortcut);
        RemoveTree(paths.desktopShortcut);
    }
    for (const auto& folder : DriverFolders())
        RemoveTree(folder);
    for (const std::wstring& temp : {TempFolder(), SystemTempFolder()})
        for (const wchar_t* name : {facts::kDriverSetupFile, facts::kStandinLogFile, facts::kStandinRanFile,
                                    facts::kStandinEnvironmentFile})
            RemoveTree(temp + name);
}
namespace
{
std::wstring ChildRecord()
{
    return TempFolder() + L"velk-child-parameters.txt";
}

std::wstring ChildRelease()
{
    return TempFolder() + L"velk-child-release";
}
} // namespace

failure::cFailure ReportedFailure()
{
    failure::sCause cause(failure::eOperation::kRename, L"C:\\Program Files\\VELK-360\\VELK-360.exe",
                          failure::NtStatus(static_cast<long>(0xC0000022L)));
    cause.use = failure::eUse::kRunning;
    cause.holder = {L"VELK-360.exe", L"VELK-360"};
    cause.holderRunsIt = true;
    cause.scope = failure::sScope{true, true};
    return failure::cFailure(failure::eFailure::kWriteTargetFailed, cause);
}

cElevatedChild::cElevatedChild(int exitCode, bool held, eChildReport report)
{
    Forget();
    RemoveTree(ChildRelease());
    SetEnvironment("VELK_CHILD_RECORD", Narrow(ChildRecord()));
    SetEnvironment("VELK_CHILD_HOLD", held ? Narrow(ChildRelease()) : "");
    SetEnvironment("VELK_CHILD_EXIT", std::to_string(exitCode));
    const char* const reports[] = {"outcome", "failure", "nothing", "killed"};
    SetEnvironment("VELK_CHILD_REPORTS", reports[static_cast<int>(report)]);
}

cElevatedChild::~cElevatedChild()
{
    for (const char* name : {"VELK_CHILD_RECORD", "VELK_CHILD_HOLD", "VELK_CHILD_EXIT", "VELK_CHILD_REPORTS"})
        SetEnvironment(name, "");
}

bool cElevatedChild::Started() const
{
    return Exists(ChildRecord());
}

namespace
{
const std::string kReportArgument = " -report=";
} // namespace

std::string cElevatedChild::Parameters() const
{
    if (!Started())
        return "<not started>";
    const auto text = ReadAll(ChildRecord());
    const std::string parameters(text.begin(), text.end());
    return parameters.substr(0, parameters.find(kReportArgument));
}

std::wstring cElevatedChild::ReportChannel() const
{
    if (!Started())
        return {};
    const auto text = ReadAll(ChildRecord());
    const std::string parameters(text.begin(), text.end());
    const size_t at = parameters.find(kReportArgument);
    return at == std::string::npos ? std::wstring() : Widen(parameters.substr(at + kReportArgument.size()));
}

std::wstring cElevatedChild::Program() const
{
    const std::wstring record = ChildRecord() + L".program";
    if (!Exists(record))
        return L"<not started>";
    const auto text = ReadAll(record);
    return Widen(std::string(text.begin(), text.end()));
}

void cElevatedChild::Release() const
{
    // Creates the file whose path a held child received in VELK_CHILD_HOLD; the constructor of the
    // next object removes it.
    WriteAll(ChildRelease(), "go");
}

void cElevatedChild::Forget() const
{
    RemoveTree(ChildRecord());
    RemoveTree(ChildRecord() + L".program");
}

// Wine shows a process to the host under its command line; a pattern with
// one letter in brackets does not find the shell that it is given to.
void KillBySignal(const std::wstring& marker)
{
    const std::wstring pattern = L"[" + marker.substr(0, 1) + L"]" + marker.substr(1);
    std::wstring commandLine = L"\"Z:\\bin\\sh\" -c \"kill -9 $(pgrep -f -- '" + pattern + L"')\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process))
    {
        const cHandle thread(process.hThread);
        const cHandle shell(process.hProcess);
        Sleep(kRunLimitMs);
    }
    ExitProcess(99);
}
} // namespace test
