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

// The end of a left click on a window, as a person's click sends it.
inline void ReleaseLeftButton(wxWindow* window)
{
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(release);
}
} // namespace test
