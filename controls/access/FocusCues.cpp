#include "FocusCues.h"

#include <wx/toplevel.h>

#include <windows.h>

namespace
{
void SendToDescendants(wxWindow* window, WPARAM change)
{
    for (wxWindow* child : window->GetChildren())
    {
        ::SendMessageW(static_cast<HWND>(child->GetHWND()), WM_UPDATEUISTATE, change, 0);
        SendToDescendants(child, change);
    }
}

void ShowCues(wxWindow* window, WORD cues)
{
    wxWindow* top = wxGetTopLevelParent(window);
    const WPARAM change = MAKEWPARAM(UIS_CLEAR, cues);
    // As the dialog manager does: the system's own controls follow it.
    ::SendMessageW(static_cast<HWND>(top->GetHWND()), WM_CHANGEUISTATE, change, 0);
    // Windows answers with WM_UPDATEUISTATE to every window below; Wine keeps
    // no UI state and sends nothing. A second one changes nothing.
    SendToDescendants(top, change);
}
} // namespace

void ShowFocusCues(wxWindow* window)
{
    ShowCues(window, UISF_HIDEFOCUS);
}

void ShowAccessKeys(wxWindow* window)
{
    ShowCues(window, UISF_HIDEFOCUS | UISF_HIDEACCEL);
}
