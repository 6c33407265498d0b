// A single-line text label that draws itself and asks exactly for the room its
// text needs in its current font. A screen reader reads it as a text
// (cTextAccessible).
#pragma once

#include <wx/window.h>

class cStaticText : public wxWindow
{
public:
    cStaticText(wxWindow* parent, const wxString& label);

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    bool SetFont(const wxFont& font) override;
    // A label, like the library's own, never takes the keyboard focus.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void UpdateMinSize();
    wxAccessible* CreateAccessible() override;

    wxString m_label;
};
