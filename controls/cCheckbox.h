// A check box or radio button drawn from colour-filled vector icons, with a
// one-line label. Companion windows (descriptions below an option) follow its
// enabled state, and a click on them counts as a click on the control. Space
// does what a click does, the arrow keys move the selection inside a radio
// group, and the focused control shows the system's focus rectangle around
// its label once the keyboard is used in its window. A screen reader learns
// what it is through cCheckboxAccessible, and hears of each change of state.
#pragma once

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

class cCheckbox : public wxWindow
{
public:
    static const int kCheckBox = 0;
    static const int kRadioButton = 1;

    cCheckbox(wxWindow* parent, const std::string& label, const wxColour& colour, int kind,
              cRadioGroup* group);

    bool GetValue() const { return m_checked; }
    void SetValue(bool value);
    void SetColour(const wxColour& colour);
    int GetTextOffset() const { return m_textOffset; }
    void AddCompanion(wxWindow* companion);
    bool Enable(bool enable = true) override;
    // What a click, Space and a screen reader's default action do: a check
    // box toggles, a radio button is selected and the rest of its group
    // cleared. A disabled control does not change.
    void Click();
    // As with Windows' radio buttons, Tab stops at the selected member of a
    // group only (at the first while none is selected).
    bool AcceptsFocusFromKeyboard() const override;
    wxString GetLabel() const override { return wxString::FromUTF8(m_label); }
    bool IsRadioButton() const { return m_kind == kRadioButton; }
    // What the companions say, each on one line.
    wxString GetDescription() const;

    // The icons as SVG documents in a fill colour.
    static std::string CheckedBoxSvg(const wxColour& colour);
    static std::string UncheckedBoxSvg(const wxColour& colour);
    static std::string SelectedRadioSvg(const wxColour& colour);
    static std::string UnselectedRadioSvg(const wxColour& colour);

private:
    void CreateBitmaps();
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocusChange(wxFocusEvent& event);
    void SelectNeighbour(bool forward);
    void NotifyStateChange();
    wxAccessible* CreateAccessible() override;
    // Keeps its own UI state (whether focus cues are hidden), as Windows
    // keeps one for each window and Wine for none.
    bool MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;

    std::string m_label;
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
    wxColour m_colour;
    std::vector<wxWindow*> m_companions;
    // Until the keyboard is used, as in a window opened with the mouse.
    bool m_focusCueHidden;
};

void EnableRadioGroup(cRadioGroup* group, bool enable);
void UncheckRadioGroup(cRadioGroup* group, cCheckbox* spare);
