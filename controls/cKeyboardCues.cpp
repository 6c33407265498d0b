#include "cKeyboardCues.h"

namespace
{
const WXLRESULT kCues = UISF_HIDEFOCUS | UISF_HIDEACCEL;
} // namespace

bool cKeyboardCues::Handle(wxWindow* window, WXUINT message, WXWPARAM wParam, WXLPARAM lParam,
                           WXLRESULT* result, bool* changed)
{
    *changed = false;
    if (message == WM_UPDATEUISTATE)
    {
        const WXLRESULT cues = HIWORD(wParam) & kCues;
        const WXLRESULT before = m_hidden;
        if (LOWORD(wParam) == UIS_SET)
            m_hidden |= cues;
        else if (LOWORD(wParam) == UIS_CLEAR)
            m_hidden &= ~cues;
        *changed = m_hidden != before;
        // The system keeps the rest of the state (UISF_ACTIVE) as it does.
        *result = window->MSWDefWindowProc(message, wParam, lParam);
        return true;
    }
    if (message == WM_QUERYUISTATE)
    {
        *result = (window->MSWDefWindowProc(message, wParam, lParam) & ~kCues) | m_hidden;
        return true;
    }
    return false;
}
