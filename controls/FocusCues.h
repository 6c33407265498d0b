// The keyboard focus cues of a window (Windows' UI state): hidden in a window
// opened with the mouse, shown once the keyboard is used in it.
#pragma once

#include <wx/window.h>

// The keyboard is in use in the top-level window of `window`: its controls
// show where the focus is from now on.
void ShowFocusCues(wxWindow* window);
