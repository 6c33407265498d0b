// Whether a control shows its keyboard cues: the focus rectangle and the
// underlined access key (Windows' UI state, UISF_HIDEFOCUS and
// UISF_HIDEACCEL). Both are hidden in a window opened with the mouse and
// shown once the keyboard is used in it. Each control keeps its own, as
// Windows keeps one for each window and Wine none.
#pragma once

#include <wx/defs.h>

class cKeyboardCues
{
public:
    bool FocusHidden() const { return m_focusHidden; }
    bool AccessKeysHidden() const { return m_accessKeysHidden; }

    // WM_UPDATEUISTATE with `change`: gives whether the cues changed (the
    // control then repaints what depends on them).
    bool Update(WXWPARAM change);
    // The answer to WM_QUERYUISTATE: the system's, with these cues in it.
    WXLRESULT Query(WXLRESULT system) const;

private:
    bool m_focusHidden = true;
    bool m_accessKeysHidden = true;
};
