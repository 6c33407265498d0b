// What a screen reader learns of a push button (MSAA): a push button named
// by its label, the default one where it is, its state, its access key, a
// description that its window sets, and its default action, which presses it
// as every other input does: through `press`, which its window gives.
#pragma once

#include <wx/access.h>

#include <functional>

class wxButton;

class cButtonAccessible : public wxAccessible
{
public:
    cButtonAccessible(wxButton* button, std::function<void()> press);

    void SetDescription(const wxString& description);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetDescription(int childId, wxString* description) override;
    wxAccStatus GetState(int childId, long* state) override;
    wxAccStatus GetKeyboardShortcut(int childId, wxString* shortcut) override;
    wxAccStatus GetDefaultAction(int childId, wxString* action) override;
    wxAccStatus DoDefaultAction(int childId) override;

private:
    wxButton* m_button;
    std::function<void()> m_press;
    wxString m_description;
};
