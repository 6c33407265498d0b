// Whether a control shows its keyboard cues: the focus rectangle and the
// underlined access key (Windows' UI state, UISF_HIDEFOCUS and
// UISF_HIDEACCEL). Both are hidden in a window opened with the mouse and
// shown once the keyboard is used in it. Each control keeps its own, as
// Windows keeps one for each window and Wine none.
#pragma once

#include <wx/window.h>

#include <windows.h>

class cKeyboardCues
{
public:
    bool FocusHidden() const { return (m_hidden & UISF_HIDEFOCUS) != 0; }
    bool AccessKeysHidden() const { return (m_hidden & UISF_HIDEACCEL) != 0; }

    // Answers WM_UPDATEUISTATE and WM_QUERYUISTATE for `window`; gives
    // whether the message was one of them, and sets `changed` when the cues
    // changed (the window then repaints what depends on them).
    bool Handle(wxWindow* window, WXUINT message, WXWPARAM wParam, WXLPARAM lParam, WXLRESULT* result,
                bool* changed);

private:
    WXLRESULT m_hidden = UISF_HIDEFOCUS | UISF_HIDEACCEL;
};
