#include "cButtonAccessible.h"

#include "AccessibleAnswer.h"

#include <windows.h>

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

// As the system's push buttons: a locked one is unavailable instead of
// focusable, the default one says so.
wxAccStatus cButtonAccessible::GetState(int childId, long* state)
{
    const LONG_PTR style = ::GetWindowLongPtrW(static_cast<HWND>(m_button->GetHandle()), GWL_STYLE);
    return AnswerAboutItself(
        childId, state,
        (m_button->IsEnabled() ? wxACC_STATE_SYSTEM_FOCUSABLE : wxACC_STATE_SYSTEM_UNAVAILABLE) |
            (m_button->HasFocus() ? wxACC_STATE_SYSTEM_FOCUSED : 0) |
            ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? wxACC_STATE_SYSTEM_DEFAULT : 0));
}

// The system's word for the action of a push button.
wxAccStatus cButtonAccessible::GetDefaultAction(int childId, wxString* action)
{
    return AnswerAboutItself(childId, action, "Press");
}

// What the press does is its window's to decide, locked or not.
wxAccStatus cButtonAccessible::DoDefaultAction(int childId)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    m_press();
    return wxACC_OK;
}
