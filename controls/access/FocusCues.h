// The keyboard cues of a window (Windows' UI state): hidden in a window
// opened with the mouse; the focus rectangle shown once the keyboard is used
// in it, the access keys too once Alt is pressed.
#pragma once

#include <wx/window.h>

// The keyboard is in use in the top-level window of `window`: its controls
// show where the focus is from now on.
void ShowFocusCues(wxWindow* window);
// Alt was pressed there: its controls show where the focus is and underline
// their access keys from now on.
void ShowAccessKeys(wxWindow* window);
