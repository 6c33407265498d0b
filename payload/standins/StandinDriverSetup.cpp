// Stand-in for the vendor's driver setup program. Like the real one it demands
// administrator rights (see its manifest). Instead of installing a driver it
// leaves evidence in the temporary folder, where the installer's clean-up of
// its own copy does not reach: it appends one line to "CDM212364_Setup.log"
// (where it ran from, with which arguments) and copies itself to
// "CDM212364_Setup.ran.exe", so that tests can compare what ran with what
// went into the build.
#include <windows.h>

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

    const std::wstring line =
        L"ran " + std::wstring(self, length) + L" args [" + GetCommandLineW() + L"]\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), bytes, nullptr,
                        nullptr);

    HANDLE file = CreateFileW((evidence + L"CDM212364_Setup.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !CopyFileW(self, (evidence + L"CDM212364_Setup.ran.exe").c_str(), FALSE))
        return 4;
    return 0;
}
