// Stand-in for the VELK-360 application: a window that says what it is, so that
// the installer can be built and tested without the real application.
#include <windows.h>

namespace
{
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        // BeginPaint marks the window's invalid region as painted; without it Windows would keep
        // sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        // The length -1 has DrawTextW count up to the terminating null, and DT_VCENTER takes
        // effect only together with DT_SINGLELINE.
        DrawTextW(dc, L"VELK-360 application (stand-in built by the installer project)", -1, &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        // Posts WM_QUIT, which makes GetMessageW return 0 and so ends the loop in WinMain; without
        // it the process would outlive its window.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour stands for a class brush only as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"VELK360StandIn";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(windowClass.lpszClassName, L"VELK-360", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 560, 200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    // Above zero rather than nonzero, since GetMessageW returns -1 on an error, which must end the
    // loop too.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
