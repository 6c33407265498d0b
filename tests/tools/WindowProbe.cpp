// Prints what a person would see of a top-level window, and what a screen
// reader would read of it, for the tests that drive the installer from
// outside: waits for the window with the given title, then prints its client
// area and each child window in creation order, with its screen rectangle,
// whether it is enabled and its text, and which child has the keyboard focus.
//   WindowProbe.exe TITLE [TIMEOUT_MS] [--access | --events MS [STOP_FILE] | --post-clicks N]
// Output lines: "client L T R B closeButton=enabled|greyed"
//               "child N L T R B enabled|disabled TEXT"
//               "focus N" (or "focus none")
// With --access, for each child what MSAA gives for it, and whether it hides
// its focus cues and its access keys (WM_QUERYUISTATE):
//               "access N role=[R] name=[T] state=[S] description=[D] action=[A] shortcut=[K]
//                cues=shown|hidden keys=shown|hidden" (on one line)
// With --events, instead of the children, the WinEvents that the window's
// process raises for a child's client object during MS milliseconds (or
// until STOP_FILE exists), after a first line "listening" once the hook is
// set:
//               "event focus|statechange|namechange|descriptionchange child N"
// With --post-clicks, as another program that presses child N (a button):
// posts it BM_CLICK, waits until it is locked (the window busy), then posts
// it BM_CLICK three times more, each while it is still locked, and prints
//               "posted K while locked"
// Line breaks in a text are printed as "|".
//   WindowProbe.exe --hold MUTEX STOP_FILE
// holds the named mutex, as another installation holds the installation
// lock, until STOP_FILE exists (at most a minute), after a first line
// "holding" once it owns it.
#include "support/AccessibleFacts.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
struct sSearch
{
    HWND parent;
    std::vector<HWND> children;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<sSearch*>(data);
    if (GetParent(child) == search->parent)
        search->children.push_back(child);
    return TRUE;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
    return OneLine(result);
}

std::vector<HWND> g_children;

int IndexOf(HWND window)
{
    for (size_t i = 0; i < g_children.size(); ++i)
        if (g_children[i] == window)
            return static_cast<int>(i);
    return -1;
}

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    const int index = IndexOf(window);
    const char* name = test::WinEventName(event);
    if (object == OBJID_CLIENT && child == CHILDID_SELF && index >= 0 && name != nullptr)
    {
        std::printf("event %s child %d\n", name, index);
        std::fflush(stdout);
    }
}

// BM_CLICK posted to `button`, once, then while it is locked; gives how often
// it was posted while locked.
int PostClicks(HWND button, DWORD timeout)
{
    PostMessageW(button, BM_CLICK, 0, 0);
    for (DWORD waited = 0; IsWindowEnabled(button) && waited < timeout; ++waited)
        Sleep(1);
    int posted = 0;
    for (int i = 0; i < 3 && !IsWindowEnabled(button); ++i)
        posted += PostMessageW(button, BM_CLICK, 0, 0) ? 1 : 0;
    return posted;
}

void ListenForEvents(HWND window, DWORD milliseconds, const wchar_t* stopFile)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                                               OnWinEvent, process, 0, WINEVENT_OUTOFCONTEXT);
    std::printf("listening\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + milliseconds;
    for (DWORD now = GetTickCount(); static_cast<LONG>(end - now) > 0; now = GetTickCount())
    {
        if (stopFile != nullptr && GetFileAttributesW(stopFile) != INVALID_FILE_ATTRIBUTES)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
}

int HoldMutex(const wchar_t* name, const wchar_t* stopFile)
{
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    const DWORD error = GetLastError();
    if (mutex == nullptr || error == ERROR_ALREADY_EXISTS)
    {
        std::printf("not holding: error %lu\n", error);
        if (mutex != nullptr)
            CloseHandle(mutex);
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    for (int waited = 0; waited < 60000 && GetFileAttributesW(stopFile) == INVALID_FILE_ATTRIBUTES;
         waited += 100)
        Sleep(100);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wstring(argv[1]) == L"--hold")
        return HoldMutex(argv[2], argv[3]);
    if (argc < 2)
        return 2;
    const DWORD timeout = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 30000;
    const std::wstring mode = argc > 3 ? argv[3] : L"";
    HWND window = nullptr;
    for (DWORD waited = 0; window == nullptr && waited <= timeout; waited += 100)
    {
        window = FindWindowW(nullptr, argv[1]);
        if (window == nullptr || !IsWindowVisible(window))
        {
            window = nullptr;
            Sleep(100);
        }
    }
    if (window == nullptr)
    {
        std::printf("no window\n");
        return 1;
    }
    sSearch search{window, {}};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
    g_children = search.children;
    if (mode == L"--post-clicks")
    {
        const int child = argc > 4 ? _wtoi(argv[4]) : -1;
        if (child < 0 || child >= static_cast<int>(g_children.size()))
            return 2;
        std::printf("posted %d while locked\n", PostClicks(g_children[static_cast<size_t>(child)], timeout));
        return 0;
    }
    if (mode == L"--events")
    {
        ListenForEvents(window, argc > 4 ? static_cast<DWORD>(_wtoi(argv[4])) : 5000,
                        argc > 5 ? argv[5] : nullptr);
        return 0;
    }

    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const UINT close = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
    std::printf("client %ld %ld %ld %ld closeButton=%s\n", client.left, client.top, client.right,
                client.bottom,
                (close != static_cast<UINT>(-1) && (close & MF_GRAYED)) ? "greyed" : "enabled");

    int index = 0;
    for (HWND child : g_children)
    {
        RECT rect;
        GetWindowRect(child, &rect);
        wchar_t text[512] = L"";
        GetWindowTextW(child, text, 512);
        std::printf("child %d %ld %ld %ld %ld %s %s\n", index++, rect.left, rect.top, rect.right, rect.bottom,
                    IsWindowEnabled(child) ? "enabled" : "disabled", Utf8(text).c_str());
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    const int focus =
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ? IndexOf(thread.hwndFocus) : -1;
    if (focus < 0)
        std::printf("focus none\n");
    else
        std::printf("focus %d\n", focus);

    if (mode == L"--access")
    {
        CoInitialize(nullptr);
        index = 0;
        for (HWND child : g_children)
        {
            const test::sAccessibleFacts facts = test::ReadAccessibleFacts(child);
            const LRESULT cues = SendMessageW(child, WM_QUERYUISTATE, 0, 0);
            std::printf("access %d role=[%s] name=[%s] state=[%s] description=[%s] action=[%s] shortcut=[%s] "
                        "cues=%s keys=%s\n",
                        index++, facts.role.c_str(), OneLine(facts.name).c_str(), facts.state.c_str(),
                        OneLine(facts.description).c_str(), facts.defaultAction.c_str(),
                        facts.shortcut.c_str(), (cues & UISF_HIDEFOCUS) != 0 ? "hidden" : "shown",
                        (cues & UISF_HIDEACCEL) != 0 ? "hidden" : "shown");
        }
        CoUninitialize();
    }
    return 0;
}
