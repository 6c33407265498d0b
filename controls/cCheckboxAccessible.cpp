#include "cCheckboxAccessible.h"

#include "cCheckbox.h"

// The control has no parts: every question is about the control itself.

cCheckboxAccessible::cCheckboxAccessible(cCheckbox* control) : wxAccessible(control), m_control(control) {}

wxAccStatus cCheckboxAccessible::GetRole(int childId, wxAccRole* role)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *role = m_control->IsRadioButton() ? wxROLE_SYSTEM_RADIOBUTTON : wxROLE_SYSTEM_CHECKBUTTON;
    return wxACC_OK;
}

wxAccStatus cCheckboxAccessible::GetName(int childId, wxString* name)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *name = m_control->GetLabel();
    return wxACC_OK;
}

wxAccStatus cCheckboxAccessible::GetDescription(int childId, wxString* description)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *description = m_control->GetDescription();
    return wxACC_OK;
}

// As the system's check boxes and radio buttons: a selected radio button is
// "checked" too, and a locked control is unavailable instead of focusable.
wxAccStatus cCheckboxAccessible::GetState(int childId, long* state)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *state = m_control->IsEnabled() ? wxACC_STATE_SYSTEM_FOCUSABLE : wxACC_STATE_SYSTEM_UNAVAILABLE;
    if (m_control->GetValue())
        *state |= wxACC_STATE_SYSTEM_CHECKED;
    if (m_control->HasFocus())
        *state |= wxACC_STATE_SYSTEM_FOCUSED;
    return wxACC_OK;
}

// The system's words for the action of a check box and of a radio button.
wxAccStatus cCheckboxAccessible::GetDefaultAction(int childId, wxString* action)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    *action = !m_control->IsRadioButton() && m_control->GetValue() ? "Uncheck" : "Check";
    return wxACC_OK;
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
