// Stand-in for the vendor's driver setup program. Like the real one it demands
// administrator rights (see its manifest). Instead of installing a driver it
// leaves evidence in the temporary folder, where the installer's clean-up of
// its own copy does not reach: it appends one line to "CDM212364_Setup.log"
// (where it ran from, with which arguments) and copies itself to
// "CDM212364_Setup.ran.exe", so that tests can compare what ran with what
// went into the build. The line names whatever lies beside it in its folder
// (" beside [...]"): a driver setup must run alone there. A run that starts
// while another one is still running
// says so in its line ("overlapping another run"); VELK_STANDIN_HOLD_MS makes
// each run last that long, so that tests can see whether runs overlap.
#include <windows.h>

#include <cwchar>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t temp[MAX_PATH];
    const DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length == MAX_PATH || tempLength == 0 || tempLength >= MAX_PATH)
        return 2;
    const std::wstring evidence(temp, tempLength);

    // Exists while a run is going on; removed by the system when the run ends.
    HANDLE running = CreateFileW((evidence + L"CDM212364_Setup.running").c_str(), GENERIC_WRITE, 0, nullptr,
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
    const std::wstring line = L"ran " + path + L" args [" + GetCommandLineW() + L"]" +
                              (beside.empty() ? L"" : L" beside [" + beside + L"]") +
                              (overlapping ? L" overlapping another run" : L"") + L"\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), bytes, nullptr,
                        nullptr);

    HANDLE file =
        CreateFileW((evidence + L"CDM212364_Setup.log").c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    wchar_t hold[16];
    const DWORD holdLength = GetEnvironmentVariableW(L"VELK_STANDIN_HOLD_MS", hold, 16);
    if (holdLength > 0 && holdLength < 16)
        Sleep(static_cast<DWORD>(std::wcstoul(hold, nullptr, 10)));
    const bool copied = CopyFileW(self, (evidence + L"CDM212364_Setup.ran.exe").c_str(), FALSE);
    if (!overlapping)
        CloseHandle(running);
    return ok && copied ? 0 : 4;
}
