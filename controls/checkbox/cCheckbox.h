// A check box or radio button drawn from colour-filled vector icons, with a
// one-line label. Companion windows (descriptions below an option) follow its
// enabled state, and a click on them counts as a click on the control. Space
// does what a click does when it is released, the arrow keys move the
// selection inside a radio group, and once the keyboard is used in its window
// the focused control shows the system's focus rectangle around its label,
// and once Alt is pressed it underlines its access key. A screen reader
// learns what it is through cCheckboxAccessible, and hears of each change of
// state.
#pragma once

#include "cOption.h"
#include "controls/access/cKeyboardCues.h"

#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/window.h>

#include <cstdint>
#include <string>
#include <vector>

class cCheckbox;

// The radio buttons of one group; a click keeps at most one of them selected.
using cRadioGroup = std::vector<cCheckbox*>;

// Where a control puts its icon and label, from its font's metrics.
struct sCheckboxGeometry
{
    int textOffset;
    int iconOffset;
    int iconSize;
    wxSize size;
};
sCheckboxGeometry ComputeCheckboxGeometry(int height, int ascent, int internalLeading, int externalLeading,
                                          int averageWidth, int textWidth, int kind);

// The colours a control is drawn in.
struct sOptionColours
{
    wxColour text;      // the label of an enabled control
    wxColour locked;    // the label and the icons of a disabled one
    wxColour checked;   // the icon of a checked (selected) enabled one
    wxColour unchecked; // the icon of an unchecked enabled one

    bool operator==(const sOptionColours& other) const
    {
        return text == other.text && locked == other.locked && checked == other.checked &&
               unchecked == other.unchecked;
    }
};

class cCheckbox : public wxWindow, public cOption
{
public:
    static const int kCheckBox = 0;
    static const int kRadioButton = 1;

    // The label may mark its access key as Windows does ("Create &desktop
    // icon"); the mark is not shown.
    cCheckbox(wxWindow* parent, const std::string& label, const wxColour& colour, int kind,
              cRadioGroup* group);

    bool GetValue() const override { return m_checked; }
    void SetValue(bool value);
    void SetColour(const wxColour& colour);
    // From now on, in these colours (the icons are made again).
    void SetColours(const sOptionColours& colours);
    int GetTextOffset() const { return m_textOffset; }
    void AddCompanion(wxWindow* companion);
    bool Enable(bool enable = true) override;
    // What a click, Space and a screen reader's default action do: a check
    // box toggles, a radio button is selected and the rest of its group
    // cleared. A disabled control does not change.
    void Click() override;
    // What a click with the mouse and the control's access key do: it takes
    // the focus, then acts as Click does.
    void Press();
    // As with Windows' radio buttons, Tab stops at the selected member of a
    // group only (at the first while none is selected).
    bool AcceptsFocusFromKeyboard() const override;
    wxString GetLabel() const override { return wxString::FromUTF8(m_label); }
    bool IsRadioButton() const override { return m_kind == kRadioButton; }
    wxString GetDescription() const override;
    wxChar GetAccessKey() const override;

    // The icons as SVG documents in a fill colour.
    static std::string CheckedBoxSvg(const wxColour& colour);
    static std::string UncheckedBoxSvg(const wxColour& colour);
    static std::string SelectedRadioSvg(const wxColour& colour);
    static std::string UnselectedRadioSvg(const wxColour& colour);

private:
    void CreateBitmaps();
    void CreateIcons();
    void OnPaint(wxPaintEvent& event);
    void DrawAccessKey(wxDC& dc);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocusChange(wxFocusEvent& event);
    void SelectNeighbour(bool forward);
    void NotifyStateChange();
    wxAccessible* CreateAccessible() override;
    bool MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;

    std::string m_label;
    int m_accessKeyAt; // in the label as shown; -1 for none
    int m_kind;
    cRadioGroup* m_group;
    bool m_checked;
    int m_textOffset;
    int m_iconSize;
    int m_iconOffset;
    wxBitmapBundle m_bmpChecked;
    wxBitmapBundle m_bmpUnchecked;
    wxBitmapBundle m_bmpCheckedDisabled;
    wxBitmapBundle m_bmpUncheckedDisabled;
    sOptionColours m_colours;
    std::vector<wxWindow*> m_companions;
    cKeyboardCues m_cues;
    // Space went down on the control and has not come up yet.
    bool m_spacePressed;
};

void EnableRadioGroup(cRadioGroup* group, bool enable);
void UncheckRadioGroup(cRadioGroup* group, cCheckbox* spare);
