#include "cTextAccessible.h"

#include "controls/access/AccessibleAnswer.h"

#include <wx/window.h>

cTextAccessible::cTextAccessible(wxWindow* text) : wxAccessible(text) {}

void cTextAccessible::SetMeaning(const wxString& meaning)
{
    m_meaning = meaning;
    NotifyEvent(wxACC_EVENT_OBJECT_NAMECHANGE, GetWindow(), wxOBJID_CLIENT, wxACC_SELF);
}

void cTextAccessible::SetDescription(const wxString& description)
{
    m_description = description;
    NotifyEvent(wxACC_EVENT_OBJECT_DESCRIPTIONCHANGE, GetWindow(), wxOBJID_CLIENT, wxACC_SELF);
}

wxAccStatus cTextAccessible::GetRole(int childId, wxAccRole* role)
{
    return AnswerAboutItself(childId, role, wxROLE_SYSTEM_STATICTEXT);
}

// Blanks that keep a text's room say nothing.
wxAccStatus cTextAccessible::GetName(int childId, wxString* name)
{
    return AnswerAboutItself(childId, name,
                             m_meaning ? *m_meaning : GetWindow()->GetLabel().Strip(wxString::both));
}

wxAccStatus cTextAccessible::GetDescription(int childId, wxString* description)
{
    return AnswerAboutItself(childId, description, m_description);
}

wxAccStatus cTextAccessible::GetState(int childId, long* state)
{
    return AnswerAboutItself(childId, state,
                             wxACC_STATE_SYSTEM_READONLY |
                                 (GetWindow()->IsShownOnScreen() ? 0 : wxACC_STATE_SYSTEM_INVISIBLE) |
                                 (GetWindow()->HasFocus() ? wxACC_STATE_SYSTEM_FOCUSED : 0));
}
