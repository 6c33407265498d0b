// Whether a control shows its keyboard cues: the focus rectangle and the
// underlined access key (Windows' UI state, UISF_HIDEFOCUS and
// UISF_HIDEACCEL). Both are hidden in a window opened with the mouse and
// shown once the keyboard is used in it. Each control keeps its own, as
// Windows keeps one for each window and Wine none.
#pragma once

#include <wx/window.h>

class cKeyboardCues
{
public:
    bool FocusHidden() const { return m_focusHidden; }
    bool AccessKeysHidden() const { return m_accessKeysHidden; }

    // Answers WM_UPDATEUISTATE and WM_QUERYUISTATE for `window`; gives
    // whether the message was one of them, and sets `changed` when the cues
    // changed (the window then repaints what depends on them).
    bool Handle(wxWindow* window, WXUINT message, WXWPARAM wParam, WXLPARAM lParam, WXLRESULT* result,
                bool* changed);

private:
    bool m_focusHidden = true;
    bool m_accessKeysHidden = true;
};
