// What a screen reader learns of an option control (MSAA): a check box or a
// radio button named by its label and described by its companions' texts,
// its state, its access key, and its default action, which does what a
// click does.
#pragma once

#include "cOption.h"

#include <wx/access.h>

class cCheckboxAccessible : public wxAccessible
{
public:
    // `window` is the control's window, `option` what it is as an option.
    cCheckboxAccessible(wxWindow* window, cOption* option);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetDescription(int childId, wxString* description) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetKeyboardShortcut(int childId, wxString* shortcut) override;
    wxAccStatus GetDefaultAction(int childId, wxString* action) override;
    wxAccStatus DoDefaultAction(int childId) override;

private:
    cOption* m_option;
};
