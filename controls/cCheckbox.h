// A check box or radio button drawn from colour-filled vector icons, with a
// one-line label. Companion windows (descriptions below an option) follow its
// enabled state, and a click on them counts as a click on the control.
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
    // Mouse-only: no keyboard interaction and no focus mark, so it must not
    // take the focus either, which would leave the keyboard nowhere visible.
    bool AcceptsFocus() const override { return false; }

    // The icons as SVG documents in a fill colour.
    static std::string CheckedBoxSvg(const wxColour& colour);
    static std::string UncheckedBoxSvg(const wxColour& colour);
    static std::string SelectedRadioSvg(const wxColour& colour);
    static std::string UnselectedRadioSvg(const wxColour& colour);

private:
    void CreateBitmaps();
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);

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
};

void EnableRadioGroup(cRadioGroup* group, bool enable);
void UncheckRadioGroup(cRadioGroup* group, cCheckbox* spare);
