#include "cTextAccessible.h"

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
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *role = wxROLE_SYSTEM_STATICTEXT;
    return wxACC_OK;
}

wxAccStatus cTextAccessible::GetName(int childId, wxString* name)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    // Blanks that keep a text's room say nothing.
    *name = m_meaning ? *m_meaning : GetWindow()->GetLabel().Strip(wxString::both);
    return wxACC_OK;
}

wxAccStatus cTextAccessible::GetDescription(int childId, wxString* description)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *description = m_description;
    return wxACC_OK;
}

wxAccStatus cTextAccessible::GetState(int childId, long* state)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *state = wxACC_STATE_SYSTEM_READONLY;
    if (!GetWindow()->IsShownOnScreen())
        *state |= wxACC_STATE_SYSTEM_INVISIBLE;
    return wxACC_OK;
}
