#include "cCheckboxAccessible.h"

#include "AccessibleAnswer.h"
#include "cCheckbox.h"

cCheckboxAccessible::cCheckboxAccessible(cCheckbox* control) : wxAccessible(control), m_control(control) {}

wxAccStatus cCheckboxAccessible::GetRole(int childId, wxAccRole* role)
{
    return AnswerAboutItself(
        childId, role, m_control->IsRadioButton() ? wxROLE_SYSTEM_RADIOBUTTON : wxROLE_SYSTEM_CHECKBUTTON);
}

wxAccStatus cCheckboxAccessible::GetName(int childId, wxString* name)
{
    return AnswerAboutItself(childId, name, m_control->GetLabel());
}

wxAccStatus cCheckboxAccessible::GetDescription(int childId, wxString* description)
{
    return AnswerAboutItself(childId, description, m_control->GetDescription());
}

// As the system's check boxes and radio buttons: a selected radio button is
// "checked" too, and a locked control is unavailable instead of focusable.
wxAccStatus cCheckboxAccessible::GetState(int childId, long* state)
{
    return AnswerAboutItself(
        childId, state,
        (m_control->IsEnabled() ? wxACC_STATE_SYSTEM_FOCUSABLE : wxACC_STATE_SYSTEM_UNAVAILABLE) |
            (m_control->GetValue() ? wxACC_STATE_SYSTEM_CHECKED : 0) |
            (m_control->HasFocus() ? wxACC_STATE_SYSTEM_FOCUSED : 0));
}

// The system's words for the action of a check box and of a radio button.
wxAccStatus cCheckboxAccessible::GetDefaultAction(int childId, wxString* action)
{
    return AnswerAboutItself(childId, action,
                             !m_control->IsRadioButton() && m_control->GetValue() ? "Uncheck" : "Check");
}

wxAccStatus cCheckboxAccessible::DoDefaultAction(int childId)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    if (!m_control->IsEnabled())
        return wxACC_FAIL;
    m_control->Click();
    return wxACC_OK;
}
