// The system's push button with Windows' keyboard cues under Wine too, whose
// button keeps no UI state and draws its focus rectangle and the underline
// of its access key whatever the state: no focus rectangle until the
// keyboard is used in its window, no underlined key until Alt is pressed.
// The button is not derived from: the cues are kept by a procedure of its
// window (SetWindowSubclass), so that it stays the library's own class.
#pragma once

#include <wx/button.h>

// From now on, for as long as the button's window lives.
void KeepKeyboardCues(wxButton* button);
// The parent's answer to a control's NM_CUSTOMDRAW while that control hides
// its focus cues: no focus rectangle. False for any other notification.
bool HideFocusRectangle(WXLPARAM notification, WXLRESULT* result);
