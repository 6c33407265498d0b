#include "cPushButton.h"

#include "AccessKeys.h"
#include "cButtonAccessible.h"

// The system's headers as the library wraps them, so that their macros do
// not rename the library's functions.
#include <wx/msw/wrapcctl.h>

cPushButton::cPushButton(wxWindow* parent, const wxString& label)
    : wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button")
{
    ShowLabel();
}

void cPushButton::SetLabel(const wxString& label)
{
    wxButton::SetLabel(label);
    ShowLabel();
}

// The system's button underlines the marked letter whatever its UI state
// under Wine: while the access keys are hidden it gets its label without the
// mark. Its size is measured without the mark either way.
void cPushButton::ShowLabel()
{
    const wxString label = GetLabel();
    ::SetWindowTextW(static_cast<HWND>(GetHWND()),
                     (m_cues.AccessKeysHidden() ? WithoutAccessKeyMark(label) : label).wc_str());
}

bool cPushButton::MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam)
{
    bool changed = false;
    if (!m_cues.Handle(this, message, wParam, lParam, result, &changed))
        return wxButton::MSWHandleMessage(result, message, wParam, lParam);
    if (changed)
    {
        ShowLabel();
        Refresh();
    }
    return true;
}

// The system's button draws its focus rectangle after its label unless the
// custom drawing asks it not to: it does not while the focus cues are hidden.
bool cPushButton::MSWOnNotify(int idCtrl, WXLPARAM lParam, WXLPARAM* result)
{
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
    if (draw->hdr.code != NM_CUSTOMDRAW)
        return wxButton::MSWOnNotify(idCtrl, lParam, result);
    *result =
        draw->dwDrawStage == CDDS_PREPAINT && m_cues.FocusHidden() ? CDRF_SKIPPOSTPAINT : CDRF_DODEFAULT;
    return true;
}

wxAccessible* cPushButton::CreateAccessible()
{
    return new cButtonAccessible(this);
}
