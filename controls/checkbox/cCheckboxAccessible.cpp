#include "cCheckboxAccessible.h"

#include "controls/access/AccessKeys.h"
#include "controls/access/AccessibleAnswer.h"

#include <wx/window.h>

cCheckboxAccessible::cCheckboxAccessible(wxWindow* window, cOption* option)
    : wxAccessible(window), m_option(option)
{
}

wxAccStatus cCheckboxAccessible::GetRole(int childId, wxAccRole* role)
{
    return AnswerAboutItself(
        childId, role, m_option->IsRadioButton() ? wxROLE_SYSTEM_RADIOBUTTON : wxROLE_SYSTEM_CHECKBUTTON);
}

wxAccStatus cCheckboxAccessible::GetName(int childId, wxString* name)
{
    return AnswerAboutItself(childId, name, m_option->GetLabel());
}

wxAccStatus cCheckboxAccessible::GetDescription(int childId, wxString* description)
{
    return AnswerAboutItself(childId, description, m_option->GetDescription());
}

// As the system's check boxes and radio buttons: a selected radio button is
// "checked" too, and a locked control is unavailable instead of focusable.
wxAccStatus cCheckboxAccessible::GetState(int childId, long* state)
{
    const wxWindow* window = GetWindow();
    return AnswerAboutItself(
        childId, state,
        (window->IsEnabled() ? wxACC_STATE_SYSTEM_FOCUSABLE : wxACC_STATE_SYSTEM_UNAVAILABLE) |
            (m_option->GetValue() ? wxACC_STATE_SYSTEM_CHECKED : 0) |
            (window->HasFocus() ? wxACC_STATE_SYSTEM_FOCUSED : 0));
}

wxAccStatus cCheckboxAccessible::GetKeyboardShortcut(int childId, wxString* shortcut)
{
    return AnswerAboutItself(childId, shortcut, AccessKeyShortcut(m_option->GetAccessKey()));
}

// The system's words for the action of a check box and of a radio button.
wxAccStatus cCheckboxAccessible::GetDefaultAction(int childId, wxString* action)
{
    return AnswerAboutItself(childId, action,
                             !m_option->IsRadioButton() && m_option->GetValue() ? "Uncheck" : "Check");
}

wxAccStatus cCheckboxAccessible::DoDefaultAction(int childId)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    if (!GetWindow()->IsEnabled())
        return wxACC_FAIL;
    m_option->Click();
    return wxACC_OK;
}
