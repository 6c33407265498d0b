// Prints what a person would see of a top-level window, for the tests that
// drive the installer from outside: waits for the window with the given title,
// then prints its client area and each child window in creation order, with
// its screen rectangle, whether it is enabled and its text.
//   WindowProbe.exe TITLE [TIMEOUT_MS]
// Output lines: "client L T R B closeButton=enabled|greyed"
//               "child N L T R B enabled|disabled TEXT"
#include <windows.h>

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

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
    for (char& c : result)
        if (c == '\n')
            c = '|';
    return result;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const DWORD timeout = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 30000;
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
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const UINT close = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
    std::printf("client %ld %ld %ld %ld closeButton=%s\n", client.left, client.top, client.right,
                client.bottom,
                (close != static_cast<UINT>(-1) && (close & MF_GRAYED)) ? "greyed" : "enabled");

    sSearch search{window, {}};
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&search));
    int index = 0;
    for (HWND child : search.children)
    {
        RECT rect;
        GetWindowRect(child, &rect);
        wchar_t text[512] = L"";
        GetWindowTextW(child, text, 512);
        std::printf("child %d %ld %ld %ld %ld %s %s\n", index++, rect.left, rect.top, rect.right, rect.bottom,
                    IsWindowEnabled(child) ? "enabled" : "disabled", Utf8(text).c_str());
    }
    return 0;
}
