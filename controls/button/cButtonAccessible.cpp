#include "cButtonAccessible.h"

#include "controls/access/AccessKeys.h"
#include "controls/access/AccessibleAnswer.h"

#include <wx/button.h>
#include <wx/toplevel.h>

cButtonAccessible::cButtonAccessible(wxButton* button, std::function<void()> press)
    : wxAccessible(button), m_button(button), m_press(std::move(press))
{
}

void cButtonAccessible::SetDescription(const wxString& description)
{
    m_description = description;
    NotifyEvent(wxACC_EVENT_OBJECT_DESCRIPTIONCHANGE, m_button, wxOBJID_CLIENT, wxACC_SELF);
}

wxAccStatus cButtonAccessible::GetRole(int childId, wxAccRole* role)
{
    return AnswerAboutItself(childId, role, wxROLE_SYSTEM_PUSHBUTTON);
}

wxAccStatus cButtonAccessible::GetName(int childId, wxString* name)
{
    return AnswerAboutItself(childId, name, m_button->GetLabelText());
}

wxAccStatus cButtonAccessible::GetDescription(int childId, wxString* description)
{
    return AnswerAboutItself(childId, description, m_description);
}

// As the system's push buttons: the default button says so, and a locked one
// is unavailable instead of focusable.
wxAccStatus cButtonAccessible::GetState(int childId, long* state)
{
    const auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_button));
    const bool isDefault = top != nullptr && top->GetDefaultItem() == m_button;
    return AnswerAboutItself(
        childId, state,
        (m_button->IsEnabled() ? wxACC_STATE_SYSTEM_FOCUSABLE : wxACC_STATE_SYSTEM_UNAVAILABLE) |
            (m_button->HasFocus() ? wxACC_STATE_SYSTEM_FOCUSED : 0) |
            (isDefault ? wxACC_STATE_SYSTEM_DEFAULT : 0));
}

wxAccStatus cButtonAccessible::GetKeyboardShortcut(int childId, wxString* shortcut)
{
    return AnswerAboutItself(childId, shortcut, AccessKeyShortcut(AccessKeyOf(m_button->GetLabel())));
}

// The system's word for the action of a push button.
wxAccStatus cButtonAccessible::GetDefaultAction(int childId, wxString* action)
{
    return AnswerAboutItself(childId, action, "Press");
}

// A locked button refuses, as the system's do; else what the press does is
// its window's to decide. Queued, as the system's own buttons do it, so that
// the screen reader's call returns before the press acts (which may close the
// window).
wxAccStatus cButtonAccessible::DoDefaultAction(int childId)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    if (!m_button->IsEnabled())
        return wxACC_FAIL;
    m_button->CallAfter(m_press);
    return wxACC_OK;
}
