// What a screen reader learns of a push button (MSAA): a push button named
// by its label, the default one where it is, its state, its access key, and
// its default action, which is a click.
#pragma once

#include <wx/access.h>

class wxButton;

class cButtonAccessible : public wxAccessible
{
public:
    explicit cButtonAccessible(wxButton* button);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetKeyboardShortcut(int childId, wxString* shortcut) override;
    wxAccStatus GetDefaultAction(int childId, wxString* action) override;
    wxAccStatus DoDefaultAction(int childId) override;

private:
    wxButton* m_button;
};
