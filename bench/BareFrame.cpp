// The installer window's twin built from wx's stock controls alone: the same
// texts, fonts and layout, with native check boxes and radio buttons in place
// of the custom-drawn ones and a static text in place of the title label. The
// benchmark compares the installer's start-up until its window is shown with
// this program's.
#include "Facts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <windows.h>

#include <algorithm>

namespace
{
// What wxCheckBox and wxRadioButton are on Windows: the system's BUTTON
// control in its check box or radio button style, made and sized through
// wx's control code, as those classes make it. The installer's wx build
// leaves the two classes out (it uses neither).
class cStockToggle : public wxControl
{
public:
    cStockToggle(wxWindow* parent, const wxString& label, long buttonStyle, bool checked)
    {
        CreateControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "toggle");
        SetBackgroundColour(parent->GetBackgroundColour());
        MSWCreateControl(L"BUTTON", WS_TABSTOP | buttonStyle, wxDefaultPosition, wxDefaultSize, label, 0);
        ::SendMessageW(static_cast<HWND>(GetHWND()), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }

protected:
    // As wxCheckBox measures itself: the box, a gap and the label.
    wxSize DoGetBestClientSize() const override
    {
        const wxSize text = GetTextExtent(GetLabel());
        const int box = ::GetSystemMetrics(SM_CXMENUCHECK);
        return wxSize(box + GetCharWidth() + text.x, std::max(box, GetCharHeight()));
    }
};

class cBareFrame : public wxFrame
{
public:
    cBareFrame() : wxFrame(nullptr, 0, "VELK-360 bare wx frame")
    {
        SetIcon(wxIcon("MAINICON", wxBITMAP_TYPE_ICO_RESOURCE, -1, -1));
        SetBackgroundColour(*wxWHITE);
        SetFont(GetFont().Scaled(1.5f));
        const unsigned unit = GetCharHeight();
        const int half = static_cast<int>(unit / 2);
        const int gap = static_cast<int>(unit * 1.25);
        const int wide = static_cast<int>(unit * 1.6);
        const wxColour accent(0, 144, 31, 255);

        auto* outer = new wxBoxSizer(wxVERTICAL);
        auto* content = new wxBoxSizer(wxVERTICAL);
        auto* title = new wxStaticText(this, wxID_ANY, facts::kTitle);
        title->SetFont(GetFont().Bold());
        content->Add(title, 0, wxALL, half);
        content->AddSpacer(gap);
        content->Add(new cStockToggle(this, "Create desktop icon", BS_AUTOCHECKBOX, true));
        content->AddSpacer(gap);
        content->Add(
            new cStockToggle(this, "Install for current user only", BS_AUTORADIOBUTTON | WS_GROUP, true));
        content->Add(new cStockToggle(this, "Install for all users", BS_AUTORADIOBUTTON, false), 0, wxTOP,
                     half);
        auto* scopeText = new wxStaticText(this, 0,
                                           "Requires admin rights during initial installation as\n"
                                           "well as installation of updates.");
        scopeText->SetFont(GetFont().Scaled(0.8f));
        content->Add(scopeText, 0, wxLEFT, unit * 2);
        content->AddSpacer(gap);
        content->Add(new cStockToggle(this, "Install FTDI USB driver", BS_AUTOCHECKBOX, false));
        auto* driverText = new wxStaticText(this, 0,
                                            "Requires admin rights. Only necessary if the PC is\n"
                                            "not connected to the internet when the VELK-360\n"
                                            "USB port is connected for the first time; otherwise\n"
                                            "the driver will be installed automatically.");
        driverText->SetFont(GetFont().Scaled(0.8f));
        content->Add(driverText, 0, wxLEFT, unit * 2);
        content->AddSpacer(wide);
        auto* status = new wxBoxSizer(wxHORIZONTAL);
        auto* mark = new wxStaticText(this, wxID_ANY, "     ");
        mark->SetForegroundColour(accent);
        mark->SetMinSize(mark->GetSize());
        status->Add(mark, 0, wxALIGN_CENTER_VERTICAL);
        status->Add(new wxStaticText(this, wxID_ANY, " "), 1, wxALIGN_CENTER_VERTICAL);
        auto* button = new wxButton(this, wxID_ANY, "Install");
        button->SetDefault();
        button->SetFocus();
        status->Add(button);
        content->Add(status, 0, wxEXPAND | wxLEFT, half);
        content->AddSpacer(gap);
        outer->Add(content, 1, wxALIGN_CENTER | wxLEFT | wxRIGHT, wide);
        SetSizerAndFit(outer);
    }
};

class cBareApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new cBareFrame();
        frame->Show(true);
        SetTopWindow(frame);
        return true;
    }
};
} // namespace

wxIMPLEMENT_APP(cBareApp);
