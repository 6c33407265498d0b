#include "ButtonCues.h"

#include "controls/access/AccessKeys.h"
#include "controls/access/cKeyboardCues.h"

// The system's headers as the library wraps them, so that their macros do
// not rename the library's functions.
#include <wx/msw/wrapcctl.h>

#include <memory>
#include <string>

namespace
{
const UINT_PTR kSubclass = 1;

struct sButtonCues
{
    cKeyboardCues cues;
    std::wstring label; // with its access key's mark
};

// The label as the button draws it: while the access keys are hidden without
// the mark, so that nothing is underlined.
LRESULT ShowLabel(HWND button, const sButtonCues& state)
{
    const wxString label(state.label);
    const wxString shown = state.cues.AccessKeysHidden() ? WithoutAccessKeyMark(label) : label;
    return ::DefSubclassProc(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.wc_str()));
}

LRESULT CALLBACK KeepCues(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* state = reinterpret_cast<sButtonCues*>(data);
    switch (message)
    {
    case WM_SETTEXT:
        state->label = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        return ShowLabel(button, *state);
    case WM_UPDATEUISTATE:
        if (state->cues.Update(wParam))
        {
            ShowLabel(button, *state);
            ::InvalidateRect(button, nullptr, TRUE);
        }
        break;
    case WM_QUERYUISTATE:
        return state->cues.Query(::DefSubclassProc(button, message, wParam, lParam));
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(button, KeepCues, kSubclass);
        delete state;
        break;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}
} // namespace

void KeepKeyboardCues(wxButton* button)
{
    const HWND window = static_cast<HWND>(button->GetHWND());
    auto state = std::make_unique<sButtonCues>();
    if (!::SetWindowSubclass(window, KeepCues, kSubclass, reinterpret_cast<DWORD_PTR>(state.get())))
        return; // the system's button as it is, cues and all
    // The window owns it from now on, until WM_NCDESTROY.
    sButtonCues* kept = state.release();
    kept->label = button->GetLabel().ToStdWstring();
    ShowLabel(window, *kept);
}

// The system's button draws its focus rectangle after its label unless the
// custom drawing asks it not to (CDRF_SKIPPOSTPAINT). Its UI state says
// whether it hides it, as a button answers it for itself on Windows.
bool HideFocusRectangle(WXLPARAM notification, WXLRESULT* result)
{
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(notification);
    if (draw->hdr.code != NM_CUSTOMDRAW || draw->dwDrawStage != CDDS_PREPAINT ||
        (::SendMessageW(draw->hdr.hwndFrom, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0)
        return false;
    *result = CDRF_SKIPPOSTPAINT;
    return true;
}
