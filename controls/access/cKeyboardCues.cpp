#include "cKeyboardCues.h"

#include <wx/msw/wrapwin.h>

#include <utility>

bool cKeyboardCues::Update(WXWPARAM change)
{
    const WORD action = LOWORD(change);
    if (action != UIS_SET && action != UIS_CLEAR)
        return false;
    const bool hide = action == UIS_SET;
    bool changed = false;
    for (auto [cue, hidden] : {std::pair<WORD, bool*>{UISF_HIDEFOCUS, &m_focusHidden},
                               std::pair<WORD, bool*>{UISF_HIDEACCEL, &m_accessKeysHidden}})
        if ((HIWORD(change) & cue) != 0 && *hidden != hide)
        {
            *hidden = hide;
            changed = true;
        }
    return changed;
}

WXLRESULT cKeyboardCues::Query(WXLRESULT system) const
{
    return (system & ~(UISF_HIDEFOCUS | UISF_HIDEACCEL)) | (m_focusHidden ? UISF_HIDEFOCUS : 0) |
           (m_accessKeysHidden ? UISF_HIDEACCEL : 0);
}
