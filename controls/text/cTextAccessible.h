// What a screen reader learns of a text (MSAA): a text named by what it
// shows, or, for a mark whose glyph says nothing by itself, by what the mark
// means; with a description where one is set, and focused where it holds the
// focus (the status while the window installs). Where it is and what holds
// it come from the system's object of its window.
#pragma once

#include <wx/access.h>

#include <optional>

class cTextAccessible : public wxAccessible
{
public:
    explicit cTextAccessible(wxWindow* text);

    // Read in place of the shown text from now on; empty: no name at all.
    void SetMeaning(const wxString& meaning);
    void SetDescription(const wxString& description);

    wxAccStatus GetRole(int childId, wxAccRole* role) override;
    wxAccStatus GetName(int childId, wxString* name) override;
    wxAccStatus GetDescription(int childId, wxString* description) override;
    wxAccStatus GetState(int childId, long* state) override;

private:
    std::optional<wxString> m_meaning;
    wxString m_description;
};
