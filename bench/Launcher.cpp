// Measures a program from inside Wine, where process handles are at hand:
//   launcher window TITLE PROGRAM [ARGS]  ms until a window TITLE is shown: visible,
//                                         and painted (it and every visible window
//                                         in it without a region left to paint)
//   launcher memory PROGRAM [ARGS]        peak working set (bytes) of a whole run
//   launcher time PROGRAM [ARGS]          ms from process creation to its end
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>

namespace
{
BOOL CALLBACK FindUnpainted(HWND child, LPARAM unpainted)
{
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
    {
        *reinterpret_cast<bool*>(unpainted) = true;
        return FALSE;
    }
    return TRUE;
}

bool IsShown(HWND window)
{
    if (window == nullptr || !IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool unpainted = false;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring mode = argv[1];
    const int first = mode == L"window" ? 3 : 2;
    std::wstring commandLine;
    for (int i = first; i < argc; ++i)
        commandLine += std::wstring(i > first ? L" \"" : L"\"") + argv[i] + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The launcher's own first window calls load Wine's display driver (tens
    // of milliseconds): made here, before the clock starts, so that they are
    // not counted as the program's.
    if (mode == L"window")
        IsShown(FindWindowW(nullptr, argv[2]));
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 3;
    if (mode == L"window")
    {
        while (!IsShown(FindWindowW(nullptr, argv[2])))
            if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0)
                return 4;
        QueryPerformanceCounter(&now);
        std::printf("%.1f\n", 1000.0 * (now.QuadPart - start.QuadPart) / frequency.QuadPart);
        TerminateProcess(process.hProcess, 0);
    }
    else if (mode == L"time")
    {
        WaitForSingleObject(process.hProcess, INFINITE);
        QueryPerformanceCounter(&now);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        if (code != 0)
            return 5;
        std::printf("%.1f\n", 1000.0 * (now.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    else
    {
        // Sampled while the process runs: Wine may report nothing once it has ended.
        SIZE_T peak = 0;
        do
        {
            PROCESS_MEMORY_COUNTERS counters = {};
            counters.cb = sizeof(counters);
            if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters)) &&
                counters.PeakWorkingSetSize > peak)
                peak = counters.PeakWorkingSetSize;
        } while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT);
        std::printf("%llu\n", static_cast<unsigned long long>(peak));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
