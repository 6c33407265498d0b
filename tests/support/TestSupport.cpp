#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test
{
std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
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
    std::wstring text = SUCCEEDED(result) ? path : L"";
    CoTaskMemFree(path);
    if (text.empty())
        throw std::runtime_error("known folder not available");
    return text;
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH];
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
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<char> ReadAll(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + Narrow(path));
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::wstring& path, const std::string& content)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + Narrow(path));
}

std::vector<std::wstring> List(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

void RemoveTree(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        for (const auto& name : List(path))
            RemoveTree(path + L"\\" + name);
        RemoveDirectoryW(path.c_str());
    }
    else
        DeleteFileW(path.c_str());
}

std::wstring ShortcutTarget(const std::wstring& shortcut)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        throw std::runtime_error("no shell link object");
    IPersistFile* file = nullptr;
    std::wstring target;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
    {
        if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)))
        {
            wchar_t buffer[MAX_PATH] = L"";
            if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH)))
                target = buffer;
        }
        file->Release();
    }
    link->Release();
    return target;
}

DWORD Run(const std::wstring& program, const std::wstring& arguments, const std::string& fault,
          DWORD timeoutMs, bool detached)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (detached)
        startup.dwFlags = STARTF_USESTDHANDLES; // and all three handles null
    PROCESS_INFORMATION process = {};
    SetEnvironment("VELK_FAULT", fault);
    const BOOL started =
        CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       detached ? DETACHED_PROCESS : 0, nullptr, nullptr, &startup, &process);
    SetEnvironment("VELK_FAULT", "");
    if (!started)
        throw std::runtime_error("cannot start " + Narrow(program));
    DWORD code = WAIT_TIMEOUT;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT)
    {
        TerminateProcess(process.hProcess, WAIT_TIMEOUT);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    else
        GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

void SetEnvironment(const char* name, const std::string& value)
{
    SetEnvironmentVariableW(Widen(name).c_str(), value.empty() ? nullptr : Widen(value).c_str());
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
            programFiles = KnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
        CoTaskMemFree(path);
    }
    paths.programFolder = programFiles + L"\\VELK-360";
    paths.programFile = paths.programFolder + L"\\VELK-360.exe";
    paths.startMenuShortcut =
        KnownFolder(allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs) + L"\\VELK-360.lnk";
    paths.desktopShortcut =
        KnownFolder(allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop) + L"\\VELK-360.lnk";
    return paths;
}

namespace
{
// The temporary folder and the installer's protected folders inside it.
std::vector<std::wstring> DriverFolders()
{
    std::vector<std::wstring> folders{TempFolder()};
    for (const auto& name : List(TempFolder()))
        if (name.rfind(L"VELK-360-", 0) == 0)
            folders.push_back(TempFolder() + name + L"\\");
    return folders;
}
} // namespace

std::vector<std::wstring> DriverSetupFiles()
{
    std::vector<std::wstring> files;
    for (const auto& folder : DriverFolders())
        if (Exists(folder + L"CDM212364_Setup.exe"))
            files.push_back(folder + L"CDM212364_Setup.exe");
    return files;
}

int DriverRuns()
{
    int lines = 0;
    for (const auto& folder : DriverFolders())
        if (Exists(folder + L"CDM212364_Setup.log"))
            for (char c : ReadAll(folder + L"CDM212364_Setup.log"))
                lines += c == '\n';
    return lines;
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
    {
        RemoveTree(folder + L"CDM212364_Setup.exe");
        RemoveTree(folder + L"CDM212364_Setup.log");
        if (folder != TempFolder())
            RemoveTree(folder);
    }
}
} // namespace test
