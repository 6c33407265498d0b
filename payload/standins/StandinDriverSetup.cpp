// Stand-in for the vendor's driver setup program. Like the real one it demands
// administrator rights (see its manifest) and unpacks itself into its
// temporary folder before it runs: it writes a file and a folder with a file
// there. Instead of installing a driver it leaves evidence in the system's
// temporary folder ("Temp" in the Windows folder), which its own temporary
// folder is not: it appends one line to its log (facts::kStandinLogFile) and
// copies itself (to facts::kStandinRanFile), so that tests can compare what ran with
// what went into the build. The line says where it ran from, with which
// arguments, in which working folder, with which TEMP, TMP and PATH, which
// standard handles it got (" handles [in out err]", those that are open), and what
// lies beside it in its folder (" beside [...]"; a driver setup must run
// alone there, with its temporary folder). A run that starts while another
// one is still running says so in its line ("overlapping another run");
// VELK_STANDIN_HOLD_MS makes each run last that long, so that tests can see
// whether runs overlap. VELK_STANDIN_LINGER_MS leaves a process of its own
// behind that holds a file in its temporary folder open for that long. (Tests
// set these two as machine variables: the installer passes on no others.)
#include "Facts.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace
{
std::wstring Variable(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length < 4096 ? std::wstring(value, length) : std::wstring();
}

void WriteText(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(file);
}

std::string Utf8(const std::wstring& text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    return utf8;
}

// Run as "linger MILLISECONDS": holds a file in the temporary folder open.
int Linger(const wchar_t* milliseconds)
{
    const std::wstring held = Variable(L"TEMP") + L"\\lingering.txt";
    HANDLE file = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Sleep(static_cast<DWORD>(std::wcstoul(milliseconds, nullptr, 10)));
    CloseHandle(file);
    return 0;
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count == 3 && std::wcscmp(arguments[1], L"linger") == 0)
        return Linger(arguments[2]);

    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t windows[MAX_PATH];
    const UINT windowsLength = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length == MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH)
        return 2;
    const std::wstring evidence = std::wstring(windows, windowsLength) + L"\\Temp\\";

    // Exists while a run is going on; removed by the system when the run ends.
    HANDLE running = CreateFileW((evidence + facts::kStandinRunningFile).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const bool overlapping = running == INVALID_HANDLE_VALUE;

    const std::wstring path(self, length);
    const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
    std::wstring beside;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
            if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0 &&
                folder + entry.cFileName != path)
                beside += (beside.empty() ? L"" : L", ") + std::wstring(entry.cFileName);
        while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    std::wstring handles;
    const struct
    {
        DWORD which;
        const wchar_t* name;
    } standard[] = {{STD_INPUT_HANDLE, L"in"}, {STD_OUTPUT_HANDLE, L"out"}, {STD_ERROR_HANDLE, L"err"}};
    for (const auto& s : standard)
    {
        const HANDLE handle = GetStdHandle(s.which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN)
            handles += (handles.empty() ? L"" : L" ") + std::wstring(s.name);
    }
    wchar_t workingFolder[MAX_PATH];
    const DWORD workingLength = GetCurrentDirectoryW(MAX_PATH, workingFolder);
    const std::wstring line = L"ran " + path + L" args [" + GetCommandLineW() + L"] in [" +
                              std::wstring(workingFolder, workingLength < MAX_PATH ? workingLength : 0) +
                              L"] temp [" + Variable(L"TEMP") + L"] tmp [" + Variable(L"TMP") + L"] path [" +
                              Variable(L"PATH") + L"] handles [" + handles + L"]" +
                              (beside.empty() ? L"" : L" beside [" + beside + L"]") +
                              (overlapping ? L" overlapping another run" : L"") + L"\r\n";
    const std::string text = Utf8(line);

    std::wstring environment;
    if (wchar_t* block = GetEnvironmentStringsW())
    {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
            environment += std::wstring(entry) + L"\r\n";
        FreeEnvironmentStringsW(block);
    }
    WriteText(evidence + facts::kStandinEnvironmentFile, Utf8(environment).c_str());

    HANDLE file =
        CreateFileW((evidence + facts::kStandinLogFile).c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);

    // Unpacked, as a setup program that carries its driver package does.
    const std::wstring temp = Variable(L"TEMP");
    WriteText(temp + L"\\unpacked-setup.ini", "[setup]\r\n");
    CreateDirectoryW((temp + L"\\unpacked").c_str(), nullptr);
    WriteText(temp + L"\\unpacked\\driver.inf", "[Version]\r\n");
    SetFileAttributesW((temp + L"\\unpacked\\driver.inf").c_str(), FILE_ATTRIBUTE_READONLY);

    const std::wstring linger = Variable(L"VELK_STANDIN_LINGER_MS");
    if (!linger.empty())
    {
        std::wstring commandLine = L"\"" + path + L"\" linger " + linger;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process))
        {
            // Until the file is held.
            for (int i = 0; i < 500 && GetFileAttributesW((temp + L"\\lingering.txt").c_str()) ==
                                           INVALID_FILE_ATTRIBUTES;
                 ++i)
                Sleep(10);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }

    const std::wstring hold = Variable(L"VELK_STANDIN_HOLD_MS");
    if (!hold.empty())
        Sleep(static_cast<DWORD>(std::wcstoul(hold.c_str(), nullptr, 10)));
    const bool copied = CopyFileW(self, (evidence + facts::kStandinRanFile).c_str(), FALSE);
    if (!overlapping)
        CloseHandle(running);
    return ok && copied ? 0 : 4;
}
