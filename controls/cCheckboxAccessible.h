// What a screen reader learns of a cCheckbox (MSAA): a check box or a radio
// button named by its label and described by its companions' texts, its
// state, and its default action, which does what a click does.
#pragma once

#include <wx/access.h>

class cCheckbox;

class cCheckboxAccessible : public wxAccessible
{
public:
    explicit cCheckboxAccessible(cCheckbox* control);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetDescription(int childId, wxString* description) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetDefaultAction(int childId, wxString* action) override;
    wxAccStatus DoDefaultAction(int childId) override;

private:
    cCheckbox* m_control;
};
