#include "cKeyboardCues.h"

#include <wx/msw/wrapwin.h>

#include <utility>

bool cKeyboardCues::Handle(wxWindow* window, WXUINT message, WXWPARAM wParam, WXLPARAM lParam,
                           WXLRESULT* result, bool* changed)
{
    *changed = false;
    if (message == WM_UPDATEUISTATE)
    {
        const WORD action = LOWORD(wParam);
        const WORD cues = HIWORD(wParam);
        if (action == UIS_SET || action == UIS_CLEAR)
        {
            const bool hide = action == UIS_SET;
            for (auto [flag, hidden] : {std::pair<WORD, bool*>{UISF_HIDEFOCUS, &m_focusHidden},
                                        std::pair<WORD, bool*>{UISF_HIDEACCEL, &m_accessKeysHidden}})
                if ((cues & flag) != 0 && *hidden != hide)
                {
                    *hidden = hide;
                    *changed = true;
                }
        }
        // The system keeps the rest of the state (UISF_ACTIVE) as it does.
        *result = window->MSWDefWindowProc(message, wParam, lParam);
        return true;
    }
    if (message == WM_QUERYUISTATE)
    {
        const WXLRESULT others =
            window->MSWDefWindowProc(message, wParam, lParam) & ~(UISF_HIDEFOCUS | UISF_HIDEACCEL);
        *result = others | (m_focusHidden ? UISF_HIDEFOCUS : 0) | (m_accessKeysHidden ? UISF_HIDEACCEL : 0);
        return true;
    }
    return false;
}
