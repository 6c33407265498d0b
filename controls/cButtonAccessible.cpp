#include "cButtonAccessible.h"

#include "AccessKeys.h"
#include "AccessibleAnswer.h"

#include <wx/button.h>
#include <wx/toplevel.h>

#include <wx/msw/wrapwin.h>

cButtonAccessible::cButtonAccessible(wxButton* button) : wxAccessible(button), m_button(button) {}

wxAccStatus cButtonAccessible::GetRole(int childId, wxAccRole* role)
{
    return AnswerAboutItself(childId, role, wxROLE_SYSTEM_PUSHBUTTON);
}

wxAccStatus cButtonAccessible::GetName(int childId, wxString* name)
{
    return AnswerAboutItself(childId, name, m_button->GetLabelText());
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

// A click, as the system's own accessible buttons give one: posted, so that
// it is handled after the screen reader's call has returned.
wxAccStatus cButtonAccessible::DoDefaultAction(int childId)
{
    if (childId != wxACC_SELF)
        return wxACC_INVALID_ARG;
    if (!m_button->IsEnabled())
        return wxACC_FAIL;
    ::PostMessageW(static_cast<HWND>(m_button->GetHWND()), BM_CLICK, 0, 0);
    return wxACC_OK;
}
