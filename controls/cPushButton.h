// The system's push button, with Windows' keyboard cues kept by itself (Wine
// keeps none and would draw both): no focus rectangle until the keyboard is
// used in its window, and no underlined access key until Alt is pressed. A
// screen reader learns that it is a push button (cButtonAccessible).
#pragma once

#include "cKeyboardCues.h"

#include <wx/button.h>

class cPushButton : public wxButton
{
public:
    // The label may mark its access key as Windows does ("&Install").
    cPushButton(wxWindow* parent, const wxString& label);

    void SetLabel(const wxString& label) override;

private:
    void ShowLabel();
    bool MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
    bool MSWOnNotify(int idCtrl, WXLPARAM lParam, WXLPARAM* result) override;
    wxAccessible* CreateAccessible() override;

    cKeyboardCues m_cues;
};
