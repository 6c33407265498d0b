// Runs the GUI event loop of the test program, and sends it what a person does.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/window.h>

#include <windows.h>

namespace test
{
// Dispatches events until `done` holds or `milliseconds` have passed; gives
// whether `done` held.
template <typename Condition> bool PumpUntil(Condition done, int milliseconds)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (!done())
    {
        if (static_cast<LONG>(GetTickCount() - end) >= 0)
            return false;
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        // Idle time is when destroyed windows are deleted.
        wxTheApp->ProcessIdle();
        Sleep(5);
    }
    return true;
}

inline void Pump(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// A key going down while `focus` has the keyboard focus, as the library
// passes it on: first as a char hook event to the window and its parents,
// then, unless one of them took it, as a key-down event to the window
// itself. `modifiers` are wxMOD_SHIFT, wxMOD_CONTROL and wxMOD_ALT;
// `repeated` is the key's auto-repeat while it is held down.
inline void KeyDown(wxWindow* focus, int key, int modifiers = wxMOD_NONE, bool repeated = false)
{
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = key;
    hook.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    hook.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    hook.SetAltDown((modifiers & wxMOD_ALT) != 0);
    hook.m_isRepeat = repeated;
    hook.SetEventObject(focus);
    if (focus->GetEventHandler()->ProcessEvent(hook) && !hook.IsNextEventAllowed())
        return;
    wxKeyEvent down(wxEVT_KEY_DOWN, hook);
    focus->GetEventHandler()->ProcessEvent(down);
}

// The key coming up again, to `focus`.
inline void KeyUp(wxWindow* focus, int key, int modifiers = wxMOD_NONE)
{
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = key;
    up.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    up.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    up.SetAltDown((modifiers & wxMOD_ALT) != 0);
    up.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(up);
}

// A key pressed and released; released where the press moved the focus to,
// as the system sends it.
inline void PressKey(wxWindow* focus, int key, int modifiers = wxMOD_NONE)
{
    wxWindow* before = wxWindow::FindFocus();
    KeyDown(focus, key, modifiers);
    wxWindow* after = wxWindow::FindFocus();
    KeyUp(after != before && after != nullptr ? after : focus, key, modifiers);
}

// The end of a left click on a window, as a person's click sends it.
inline void ReleaseLeftButton(wxWindow* window)
{
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(release);
}
} // namespace test
