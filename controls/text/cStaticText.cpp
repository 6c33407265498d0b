#include "cStaticText.h"

#include "cTextAccessible.h"

#include <wx/dcclient.h>

cStaticText::cStaticText(wxWindow* parent, const wxString& label)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"), m_label(label)
{
    // A copy taken once: the label keeps this background.
    SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &cStaticText::OnPaint, this);
    UpdateMinSize();
}

void cStaticText::SetLabel(const wxString& label)
{
    // The native window's own title stays empty; only this text is drawn.
    m_label = label;
    UpdateMinSize();
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_NAMECHANGE, this, wxOBJID_CLIENT, wxACC_SELF);
}

bool cStaticText::SetFont(const wxFont& font)
{
    if (!wxWindow::SetFont(font))
        return false;
    UpdateMinSize();
    return true;
}

void cStaticText::UpdateMinSize()
{
    SetMinSize(GetTextExtent(m_label));
}

void cStaticText::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.DrawText(m_label, 0, 0);
}

wxAccessible* cStaticText::CreateAccessible()
{
    return new cTextAccessible(this);
}
