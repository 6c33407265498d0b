#include "cCheckbox.h"

#include "cCheckboxAccessible.h"
#include "controls/access/AccessKeys.h"
#include "controls/access/FocusCues.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace
{
std::string SvgIcon(const wxColour& colour, const char* viewBox, const char* path)
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"24\" viewBox=\"") + viewBox +
           "\" width=\"24\"><path fill=\"" + colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string() + "\" d=\"" +
           path + "\"/></svg>";
}

const char* const kBoxViewBox = "120 -840 720 720";
const char* const kRadioViewBox = "0 -960 960 960";

wxBitmapBundle FromSvg(const std::string& svg, int size)
{
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(size, size));
}
} // namespace

sCheckboxGeometry ComputeCheckboxGeometry(int height, int ascent, int internalLeading, int externalLeading,
                                          int averageWidth, int textWidth, int kind)
{
    int leading = internalLeading + externalLeading;
    // The glyph band is the ascent without the leading. A font whose leading
    // is not smaller than its ascent has no such band: the whole ascent (at
    // least one pixel) is taken instead, so the icon stays a small square.
    std::uint32_t glyphBand;
    if (ascent > leading)
        glyphBand = static_cast<std::uint32_t>(ascent - leading);
    else
    {
        glyphBand = static_cast<std::uint32_t>(std::max(ascent, 1));
        leading = 0;
    }
    const double factor = kind == cCheckbox::kRadioButton ? 0.2 : 0.1;
    const int margin = static_cast<int>(std::round(factor * glyphBand));

    sCheckboxGeometry geometry;
    geometry.textOffset = height + averageWidth;
    // Not below 0: where the leading is smaller than the margin, a negative
    // offset would cut off the icon's top, while the descent leaves room below.
    geometry.iconOffset = std::max(leading - margin, 0);
    geometry.iconSize = static_cast<int>(glyphBand) + 2 * margin;
    geometry.size = wxSize(textWidth + height + averageWidth, height);
    return geometry;
}

namespace
{
// A label is one line: line breaks in it are shown as blanks.
std::string OneLine(std::string label)
{
    for (char& c : label)
        if (c == '\n' || c == '\r')
            c = ' ';
    return label;
}

// The label as shown, and where its access key is in it.
std::string Shown(const std::string& label, int* accessKeyAt)
{
    wxString shown;
    *accessKeyAt = AccessKeyIndex(wxString::FromUTF8(OneLine(label)), &shown);
    return shown.utf8_string();
}
} // namespace

cCheckbox::cCheckbox(wxWindow* parent, const std::string& label, const wxColour& colour, int kind,
                     cRadioGroup* group)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"), m_accessKeyAt(-1),
      m_kind(kind), m_group(group), m_checked(false), m_textOffset(0), m_iconSize(0),
      m_iconOffset(0), m_colours{*wxBLACK, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), colour,
                                 *wxBLACK},
      m_spacePressed(false)
{
    m_label = Shown(label, &m_accessKeyAt);
    // The control never paints its background; the library erases it in this colour.
    SetBackgroundColour(parent->GetBackgroundColour());
    CreateBitmaps();
    if (m_group != nullptr)
        m_group->push_back(this);
    Bind(wxEVT_PAINT, &cCheckbox::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &cCheckbox::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &cCheckbox::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &cCheckbox::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &cCheckbox::OnFocusChange, this);
    Bind(wxEVT_KILL_FOCUS, &cCheckbox::OnFocusChange, this);
}

void cCheckbox::CreateBitmaps()
{
    wxClientDC dc(this);
    const wxFontMetrics metrics = dc.GetFontMetrics();
    const int textWidth = dc.GetTextExtent(wxString::FromUTF8(m_label)).x;
    const sCheckboxGeometry geometry =
        ComputeCheckboxGeometry(metrics.height, metrics.ascent, metrics.internalLeading,
                                metrics.externalLeading, metrics.averageWidth, textWidth, m_kind);
    m_textOffset = geometry.textOffset;
    m_iconOffset = geometry.iconOffset;
    m_iconSize = geometry.iconSize;
    SetSize(geometry.size);
    SetMinSize(GetSize());
    CreateIcons();
}

// The size is already in device pixels, from the font: no further scaling.
void cCheckbox::CreateIcons()
{
    const bool radio = m_kind == kRadioButton;
    const auto checked = radio ? &cCheckbox::SelectedRadioSvg : &cCheckbox::CheckedBoxSvg;
    const auto unchecked = radio ? &cCheckbox::UnselectedRadioSvg : &cCheckbox::UncheckedBoxSvg;
    m_bmpUnchecked = FromSvg(unchecked(m_colours.unchecked), m_iconSize);
    m_bmpChecked = FromSvg(checked(m_colours.checked), m_iconSize);
    m_bmpUncheckedDisabled = FromSvg(unchecked(m_colours.locked), m_iconSize);
    m_bmpCheckedDisabled = FromSvg(checked(m_colours.locked), m_iconSize);
}

void cCheckbox::SetValue(bool value)
{
    if (value == m_checked)
        return;
    m_checked = value;
    Refresh();
    NotifyStateChange();
}

void cCheckbox::SetColour(const wxColour& colour)
{
    m_colours.checked = colour;
}

void cCheckbox::SetColours(const sOptionColours& colours)
{
    if (colours == m_colours)
        return;
    m_colours = colours;
    CreateIcons();
    Refresh();
}

void cCheckbox::AddCompanion(wxWindow* companion)
{
    companion->Bind(wxEVT_LEFT_UP, &cCheckbox::OnLeftUp, this);
    m_companions.push_back(companion);
}

bool cCheckbox::Enable(bool enable)
{
    if (enable == IsEnabled())
        return false;
    for (wxWindow* companion : m_companions)
        companion->Enable(enable);
    wxWindow::Enable(enable);
    Refresh();
    NotifyStateChange();
    return true;
}

wxString cCheckbox::GetDescription() const
{
    wxString description;
    for (wxWindow* companion : m_companions)
        description += (description.empty() ? "" : " ") + companion->GetLabel();
    description.Replace("\n", " ");
    return description;
}

wxChar cCheckbox::GetAccessKey() const
{
    return m_accessKeyAt < 0 ? wxChar(0) : wxChar(wxToupper(GetLabel()[static_cast<size_t>(m_accessKeyAt)]));
}

wxAccessible* cCheckbox::CreateAccessible()
{
    return new cCheckboxAccessible(this, this);
}

// Focus changes need no word of the control's: the system announces every
// window that takes the focus.
void cCheckbox::NotifyStateChange()
{
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_STATECHANGE, this, wxOBJID_CLIENT, wxACC_SELF);
}

void cCheckbox::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const bool enabled = IsEnabled();
    dc.SetTextForeground(enabled ? m_colours.text : m_colours.locked);
    dc.DrawText(wxString::FromUTF8(m_label), m_textOffset, 0);
    if (!m_cues.AccessKeysHidden())
        DrawAccessKey(dc);
    const wxBitmapBundle& icon = enabled ? (m_checked ? m_bmpChecked : m_bmpUnchecked)
                                         : (m_checked ? m_bmpCheckedDisabled : m_bmpUncheckedDisabled);
    dc.DrawBitmap(icon.GetBitmap(wxSize(m_iconSize, m_iconSize)), m_iconOffset, m_iconOffset, false);
    if (HasFocus() && !m_cues.FocusHidden())
    {
        // Around the label, as Windows marks its own check boxes; the control
        // ends with the label, so the mark ends at the control's edge.
        RECT around = {m_textOffset - 2, 0, GetClientSize().x, GetClientSize().y};
        ::DrawFocusRect(static_cast<HDC>(dc.GetHDC()), &around);
    }
}

// A line below the key's letter, in the text's colour, where the system's
// DrawText puts the underline of a marked letter: one pixel below the
// baseline, as wide as the letter's advance less its last pixel.
void cCheckbox::DrawAccessKey(wxDC& dc)
{
    if (m_accessKeyAt < 0)
        return;
    const wxString label = GetLabel();
    const size_t at = static_cast<size_t>(m_accessKeyAt);
    const int left = m_textOffset + dc.GetTextExtent(label.substr(0, at)).x;
    const int right = m_textOffset + dc.GetTextExtent(label.substr(0, at + 1)).x - 1;
    const int y = dc.GetFontMetrics().ascent + 1;
    dc.SetPen(wxPen(dc.GetTextForeground()));
    dc.DrawLine(left, y, right, y);
}

void cCheckbox::OnLeftUp(wxMouseEvent&)
{
    // A click on a companion counts as a click on the control.
    Press();
}

void cCheckbox::Press()
{
    // A click on the control itself gave it the focus already; one on a
    // companion, or the access key, does so too, so that the keyboard goes
    // on from here.
    if (CanAcceptFocus())
        SetFocus();
    Click();
}

void cCheckbox::Click()
{
    // Disabled, the control gets no mouse input or keys, but a screen reader
    // can still ask for its default action.
    if (!IsEnabled() || (m_kind != kCheckBox && m_checked))
        return;
    m_checked = !m_checked;
    Refresh();
    NotifyStateChange();
    if (m_group != nullptr)
        UncheckRadioGroup(m_group, this);

    wxCommandEvent event(wxEVT_CHECKBOX, GetId());
    event.SetInt(m_checked ? 1 : 0);
    AddPendingEvent(event);
}

void cCheckbox::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool previous = key == WXK_UP || key == WXK_LEFT || key == WXK_NUMPAD_UP || key == WXK_NUMPAD_LEFT;
    const bool next =
        key == WXK_DOWN || key == WXK_RIGHT || key == WXK_NUMPAD_DOWN || key == WXK_NUMPAD_RIGHT;
    if (event.HasModifiers() || !(key == WXK_SPACE || (m_group != nullptr && (previous || next))))
    {
        event.Skip();
        return;
    }
    ShowFocusCues(this);
    if (key != WXK_SPACE)
        SelectNeighbour(next);
    else if (!event.IsAutoRepeat() && IsEnabled())
        m_spacePressed = true;
}

// As Windows' buttons do, Space acts when it is released: once, however long
// it was held.
void cCheckbox::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_SPACE || !m_spacePressed)
    {
        event.Skip();
        return;
    }
    m_spacePressed = false;
    Click();
}

// As Windows' radio buttons do: the next (or previous) enabled member, round
// the end of the group, takes the focus and the selection.
void cCheckbox::SelectNeighbour(bool forward)
{
    const size_t count = m_group->size();
    const size_t at =
        static_cast<size_t>(std::find(m_group->begin(), m_group->end(), this) - m_group->begin());
    for (size_t step = 1; step < count; ++step)
    {
        cCheckbox* member = (*m_group)[(at + (forward ? step : count - step)) % count];
        if (member->IsEnabled())
        {
            member->SetFocus();
            member->Click();
            return;
        }
    }
}

bool cCheckbox::AcceptsFocusFromKeyboard() const
{
    if (m_group == nullptr || m_checked)
        return true;
    const bool selected = std::any_of(m_group->begin(), m_group->end(),
                                      [](const cCheckbox* member) { return member->m_checked; });
    return !selected && m_group->front() == this;
}

void cCheckbox::OnFocusChange(wxFocusEvent& event)
{
    // Space that went down before the focus left is not a press any more,
    // as with Windows' buttons.
    m_spacePressed = false;
    // Without cues, the drawing does not depend on the focus.
    if (!m_cues.FocusHidden())
        Refresh();
    event.Skip();
}

bool cCheckbox::MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam)
{
    if (message == WM_UPDATEUISTATE && m_cues.Update(wParam))
        Refresh();
    else if (message == WM_QUERYUISTATE)
    {
        *result = m_cues.Query(MSWDefWindowProc(message, wParam, lParam));
        return true;
    }
    return wxWindow::MSWHandleMessage(result, message, wParam, lParam);
}

std::string cCheckbox::CheckedBoxSvg(const wxColour& colour)
{
    return SvgIcon(
        colour, kBoxViewBox,
        "m424-424-86-86q-11-11-28-11t-28 11q-11 11-11 28t11 28l114 114q12 12 28 12t28-12l226-226q11-11 "
        "11-28t-11-28q-11-11-28-11t-28 11L424-424ZM200-120q-33 0-56.5-23.5T120-200v-560q0-33 "
        "23.5-56.5T200-840h560q33 0 56.5 23.5T840-760v560q0 33-23.5 56.5T760-120H200Z");
}

std::string cCheckbox::UncheckedBoxSvg(const wxColour& colour)
{
    return SvgIcon(
        colour, kBoxViewBox,
        "M200-120q-33 0-56.5-23.5T120-200v-560q0-33 23.5-56.5T200-840h560q33 0 56.5 23.5T840-760v560q0 "
        "33-23.5 56.5T760-120H200Zm0-80h560v-560H200v560Z");
}

std::string cCheckbox::SelectedRadioSvg(const wxColour& colour)
{
    return SvgIcon(
        colour, kRadioViewBox,
        "M480-280q83 0 141.5-58.5T680-480q0-83-58.5-141.5T480-680q-83 0-141.5 58.5T280-480q0 83 58.5 "
        "141.5T480-280Zm0 200q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 "
        "31.5-156T197-763q54-54 127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 "
        "83-31.5 156T763-197q-54 54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93q-134 "
        "0-227 93t-93 227q0 134 93 227t227 93Zm0-320Z");
}

std::string cCheckbox::UnselectedRadioSvg(const wxColour& colour)
{
    return SvgIcon(
        colour, kRadioViewBox,
        "M480-80q-83 0-156-31.5T197-197q-54-54-85.5-127T80-480q0-83 31.5-156T197-763q54-54 "
        "127-85.5T480-880q83 0 156 31.5T763-763q54 54 85.5 127T880-480q0 83-31.5 156T763-197q-54 "
        "54-127 85.5T480-80Zm0-80q134 0 227-93t93-227q0-134-93-227t-227-93q-134 0-227 93t-93 227q0 134 "
        "93 227t227 93Zm0-320Z");
}

void EnableRadioGroup(cRadioGroup* group, bool enable)
{
    for (cCheckbox* member : *group)
        member->Enable(enable);
}

void UncheckRadioGroup(cRadioGroup* group, cCheckbox* spare)
{
    for (cCheckbox* member : *group)
        if (member != spare)
            member->SetValue(false);
}
