#include "cFrame.h"

#include "Facts.h"
#include "WrappedText.h"

#include "app/outcome/FailureLine.h"
#include "app/outcome/FailureWords.h"
#include "controls/access/AccessKeys.h"
#include "controls/access/FocusCues.h"
#include "controls/button/ButtonCues.h"
#include "controls/button/cButtonAccessible.h"
#include "controls/text/cStaticText.h"
#include "controls/text/cTextAccessible.h"
#include "install/failure/FailureTexts.h"
#include "install/system/SystemCalls.h"
#include "install/thread/cInstallationThread.h"

#include <wx/icon.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
// A text that a screen reader may be reading changes: it hears of it.
void Relabel(wxWindow* window, const wxString& label)
{
    window->SetLabel(label);
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_NAMECHANGE, window, wxOBJID_CLIENT, wxACC_SELF);
}

bool IsEnter(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    return (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers();
}
} // namespace

cFrame::cFrame()
    : wxFrame(nullptr, 0, facts::kTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_usbDriverBox(nullptr), m_desktopIconBox(nullptr), m_allUsersBox(nullptr), m_statusMark(nullptr),
      m_statusMarkAccessible(nullptr), m_statusText(nullptr), m_statusTextAccessible(nullptr),
      m_actionButton(nullptr), m_actionButtonAccessible(nullptr), m_failureReason(nullptr),
      m_state(eState::kReady), m_colours(WindowColours()), m_markColour(&sWindowColours::accent),
      m_keyWithAlt(false)
{
    SetIcon(wxIcon("MAINICON", wxBITMAP_TYPE_ICO_RESOURCE, -1, -1));
    SetBackgroundColour(m_colours.background);
    // Set explicitly, so every child created below starts with this font.
    SetFont(GetFont().Scaled(1.5f));
    // Every border and gap derives from this unit, so the layout follows the font.
    const unsigned unit = GetCharHeight();
    const int half = static_cast<int>(unit / 2);
    const int gap = static_cast<int>(unit * 1.25);
    const int wide = static_cast<int>(unit * 1.6);
    const wxColour accent = m_colours.accent;

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxVERTICAL);

    auto* title = new cStaticText(this, facts::kTitle);
    title->SetFont(GetFont().Bold());
    content->Add(title, 0, wxALL, half);
    content->AddSpacer(gap);

    m_desktopIconBox = new cCheckbox(this, "Create &desktop icon", accent, cCheckbox::kCheckBox, nullptr);
    m_desktopIconBox->SetValue(true);
    content->Add(m_desktopIconBox, 0, 0, 0);
    content->AddSpacer(gap);

    auto* currentUser = new cCheckbox(this, "Install for &current user only", accent, cCheckbox::kRadioButton,
                                      &m_installScope);
    currentUser->SetValue(true);
    content->Add(currentUser, 0, 0, 0);
    m_allUsersBox =
        new cCheckbox(this, "Install for &all users", accent, cCheckbox::kRadioButton, &m_installScope);
    content->Add(m_allUsersBox, 0, wxTOP, half);
    auto* scopeText = new wxStaticText(this, 0,
                                       "Requires admin rights during initial installation as\n"
                                       "well as installation of updates.",
                                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_allUsersBox->AddCompanion(scopeText);
    scopeText->SetFont(GetFont().Scaled(0.8f));
    // Read as the option's description, and as a text that takes no focus.
    scopeText->SetAccessible(new cTextAccessible(scopeText));
    content->Add(scopeText, 0, wxLEFT, m_allUsersBox->GetTextOffset());
    content->AddSpacer(gap);

    m_usbDriverBox = new cCheckbox(this, "Install FTDI &USB driver", accent, cCheckbox::kCheckBox, nullptr);
    content->Add(m_usbDriverBox, 0, 0, 0);
    auto* driverText = new wxStaticText(this, 0,
                                        "Requires admin rights. Only necessary if the PC is\n"
                                        "not connected to the internet when the VELK-360\n"
                                        "USB port is connected for the first time; otherwise\n"
                                        "the driver will be installed automatically.",
                                        wxDefaultPosition, wxDefaultSize, 0, "staticText");
    driverText->SetFont(GetFont().Scaled(0.8f));
    m_usbDriverBox->AddCompanion(driverText);
    driverText->SetAccessible(new cTextAccessible(driverText));
    content->Add(driverText, 0, wxLEFT, m_usbDriverBox->GetTextOffset());
    content->AddSpacer(wide);

    auto* status = new wxBoxSizer(wxHORIZONTAL);
    m_statusMark =
        new wxStaticText(this, wxID_ANY, "     ", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_statusMark->SetForegroundColour(accent);
    // The mark keeps the room of five blanks whatever it shows later.
    m_statusMark->SetMinSize(m_statusMark->GetSize());
    // A screen reader reads what the mark means, and nothing for the blanks.
    m_statusMarkAccessible = new cTextAccessible(m_statusMark);
    m_statusMarkAccessible->SetMeaning(wxString());
    m_statusMark->SetAccessible(m_statusMarkAccessible);
    status->Add(m_statusMark, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_statusText = new wxStaticText(this, wxID_ANY, " ", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    // While installing, the focus rests here.
    m_statusTextAccessible = new cTextAccessible(m_statusText);
    m_statusText->SetAccessible(m_statusTextAccessible);
    status->Add(m_statusText, 1, wxALIGN_CENTER_VERTICAL, 0);
    m_actionButton = new wxButton(this, wxID_ANY, "&Install", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button");
    KeepKeyboardCues(m_actionButton);
    status->Add(m_actionButton, 0, 0, 0);
    m_actionButton->Bind(wxEVT_BUTTON, &cFrame::OnActionButton, this);
    m_actionButtonAccessible = new cButtonAccessible(m_actionButton, [this] { PressActionButton(); });
    m_actionButton->SetAccessible(m_actionButtonAccessible);
    // The default button, with the focus when the window opens: Enter presses
    // it wherever the focus is (OnCharHook, and OnButtonKey on the button
    // itself), Space while it has the focus (the system's button does that).
    m_actionButton->Bind(wxEVT_KEY_DOWN, &cFrame::OnButtonKey, this);
    m_actionButton->SetDefault();
    m_actionButton->SetFocus();
    content->Add(status, 0, wxEXPAND | wxLEFT, half);
    // Lined up with the status text, in the descriptions' font; hidden, it
    // takes no room, so the window keeps its layout until a failure.
    m_failureReason = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_failureReason->SetFont(GetFont().Scaled(0.8f));
    m_failureReason->SetAccessible(new cTextAccessible(m_failureReason));
    m_failureReason->Hide();
    content->Add(m_failureReason, 0, wxLEFT, half + m_statusMark->GetMinSize().x);
    content->AddSpacer(gap);

    outer->Add(content, 1, wxALIGN_CENTER | wxLEFT | wxRIGHT, wide);
    SetSizerAndFit(outer);
    ApplyColours();

    Bind(EVT_INSTALLATION_DONE, &cFrame::OnInstallationDone, this);
    Bind(wxEVT_CLOSE_WINDOW, &cFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &cFrame::OnCharHook, this);
}

// Every input that presses the button arrives here, as the system's button
// and the keys send it.
void cFrame::OnActionButton(wxCommandEvent&)
{
    Press();
}

void cFrame::Press()
{
    switch (m_state)
    {
    case eState::kReady:
        StartInstallation();
        break;
    case eState::kInstalling:
        // One installation per window, whatever sends what: the system's
        // button clicks even while it is locked, when another program
        // sends it BM_CLICK.
        break;
    case eState::kDone:
        Close(false);
        break;
    }
}

void cFrame::StartInstallation()
{
    m_state = eState::kInstalling;
    ShowInstalling(false);
    SetCursor(*wxHOURGLASS_CURSOR);
    sChoices choices;
    choices.allUsers = m_allUsersBox->GetValue();
    choices.usbDriver = m_usbDriverBox->GetValue();
    choices.desktopIcon = m_desktopIconBox->GetValue();
    // Detached: it deletes itself when it has ended, so nothing keeps it.
    auto* thread = new cInstallationThread(this, choices);
    if (!sys::StartThread(thread))
    {
        // A detached thread that never ran is ours to delete; the window must
        // still reach a state in which it can be left.
        delete thread;
        ShowOutcome(failure::cFailure(failure::eFailure::kThreadNotStarted,
                                      {failure::eOperation::kStart, L"the installation's thread"}));
    }
}

void cFrame::ShowInstalling(bool enable)
{
    Freeze();
    Relabel(m_statusText, "Installing...");
    // The focus rests on what says what goes on, before the button that has
    // it is locked (a locked window loses the focus): a screen reader hears
    // "Installing...", and later the button taking the focus back from here.
    m_statusText->SetFocus();
    m_usbDriverBox->Enable(enable);
    m_desktopIconBox->Enable(enable);
    EnableRadioGroup(&m_installScope, enable);
    m_actionButton->Enable(enable);
    EnableCloseButton(false);
    Thaw();
}

void cFrame::OnInstallationDone(wxThreadEvent&)
{
    ShowOutcome(g_installationFailure);
}

// A failure's text goes to standard output (ShowResult), its cause to
// standard error, and its words below the status, for the person at the
// window.
void cFrame::ShowOutcome(const std::optional<failure::cFailure>& failed)
{
    ShowResult(failed ? failure::TextOf(failed->Id()) : "",
               failed ? wxString(failure::WordsFor(*failed)) : wxString());
    if (failed)
        WriteCauseLine(failed->Cause());
}

void cFrame::ShowResult(const std::string& error, const wxString& reason)
{
    Freeze();
    wxString outcome;
    if (error.empty())
    {
        outcome = "Installation complete.";
        Relabel(m_statusText, outcome);
        m_statusMark->SetLabel(wxString::FromUTF8("\xE2\x9C\x93"));
        m_statusMarkAccessible->SetMeaning("Succeeded");
        m_markColour = &sWindowColours::success;
    }
    else
    {
        WriteFailureLine(error);
        outcome = "Installation failed.";
        Relabel(m_statusText, outcome);
        m_statusMark->SetLabel("X");
        m_statusMarkAccessible->SetMeaning("Failed");
        m_markColour = &sWindowColours::failure;
        if (!reason.empty())
        {
            ShowFailureReason(reason);
            outcome += " " + reason;
        }
    }
    m_statusMark->SetForegroundColour(m_colours.*m_markColour);
    EnableCloseButton(true);
    Relabel(m_actionButton, "E&xit");
    // What a screen reader says with the button when it takes the focus.
    m_actionButtonAccessible->SetDescription(outcome);
    m_actionButton->Enable(true);
    // From the status text, where it rested: a keyboard user leaves with
    // Enter, and a screen reader hears the result.
    m_actionButton->SetFocus();
    SetCursor(*wxSTANDARD_CURSOR);
    m_state = eState::kDone;
    Thaw();
}

// Wrapped to the width from the status text to the button's edge, as the
// window was laid out; the window grows downwards to show it (never
// shrinking, should the user have enlarged it), and a screen reader finds it
// as the status text's description too.
void cFrame::ShowFailureReason(const wxString& reason)
{
    const int width = m_actionButton->GetRect().GetRight() + 1 - m_statusText->GetPosition().x;
    m_failureReason->SetLabelText(WrappedText(
        reason, width, [this](const wxString& line) { return m_failureReason->GetTextExtent(line).x; }));
    m_failureReason->Show();
    m_statusTextAccessible->SetDescription(reason);
    const wxSize needed = GetSizer()->ComputeFittingClientSize(this);
    const wxSize now = GetClientSize();
    SetMinClientSize(wxSize(GetMinClientSize().x, needed.y));
    SetClientSize(wxSize(now.x, std::max(now.y, needed.y)));
    Layout();
}

void cFrame::OnClose(wxCloseEvent& event)
{
    if (m_state == eState::kInstalling && event.CanVeto())
    {
        event.Veto(true);
        return;
    }
    event.Skip(true);
}

// The keys of the whole window, whichever control has the focus, as in
// Windows' dialogs: a frame, unlike a dialog, has no dialog manager that
// moves the focus, presses the default button, cancels on Escape or finds
// the control of an access key. Space and the arrow keys are the controls'
// own.
void cFrame::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_TAB && !event.HasModifiers())
    {
        ShowFocusCues(this);
        MoveFocus(!event.ShiftDown());
    }
    else if (IsEnter(event))
        PressEnter(event);
    else if (key == WXK_ESCAPE && !event.HasModifiers())
        Close(false); // a close request, which is refused while installing
    else if (key == WXK_ALT)
    {
        // Alt alone shows the cues, and goes on to the system as ever. Held
        // down, it repeats: only its first press begins a new one.
        if (!event.IsAutoRepeat())
            m_keyWithAlt = false;
        ShowAccessKeys(this);
        event.Skip();
    }
    else if (!PressAccessKey(event))
        event.Skip();
}

// Alt with a letter, or the letter alone (nothing in the window takes typed
// text, as in Windows' dialogs), acts as a click on the control whose label
// marks that letter; a locked control, or a letter that no label marks, is
// left to the system (which beeps for Alt with it).
bool cFrame::PressAccessKey(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Ctrl with Alt is AltGr, which types a character of its own.
    if (event.ControlDown() || event.MetaDown() || key > 0x7F || !wxIsalnum(key))
        return false;
    const wxChar letter = static_cast<wxChar>(wxToupper(key));
    if (AccessKeyOf(m_actionButton->GetLabel()) == letter && m_actionButton->IsEnabled())
    {
        ShowFocusCues(this);
        m_keyWithAlt = event.AltDown();
        m_actionButton->SetFocus();
        PressActionButton();
        return true;
    }
    for (cCheckbox* option : {m_desktopIconBox, m_installScope.front(), m_allUsersBox, m_usbDriverBox})
        if (option->GetAccessKey() == letter && option->IsEnabled())
        {
            ShowFocusCues(this);
            m_keyWithAlt = event.AltDown();
            option->Press();
            return true;
        }
    return false;
}

// A push button keeps Enter from the frame's OnCharHook and takes only Space
// by itself.
void cFrame::OnButtonKey(wxKeyEvent& event)
{
    if (IsEnter(event))
        PressEnter(event);
    else
        event.Skip();
}

// Once for each press: a key held down repeats, and what it pressed first
// must not press what the button becomes then ("Exit", the instant it shows,
// before its reason could be read).
void cFrame::PressEnter(const wxKeyEvent& event)
{
    if (!event.IsAutoRepeat())
        PressActionButton();
}

// In the order of the children, round the end; what cannot take the focus
// now (a locked option, a text, a radio button that is not its group's tab
// stop) is passed over.
void cFrame::MoveFocus(bool forward)
{
    const wxWindowList& children = GetChildren();
    const int count = static_cast<int>(children.size());
    int at = children.IndexOf(FindFocus());
    if (at == wxNOT_FOUND)
        at = forward ? -1 : count;
    for (int step = 1; step <= count; ++step)
    {
        wxWindow* next = children[((at + (forward ? step : -step)) % count + count) % count];
        if (next->CanAcceptFocusFromKeyboard())
        {
            next->SetFocus();
            return;
        }
    }
}

// As the system's button sends its click: what it does is Press's to decide.
void cFrame::PressActionButton()
{
    wxCommandEvent press(wxEVT_BUTTON, m_actionButton->GetId());
    press.SetEventObject(m_actionButton);
    m_actionButton->GetEventHandler()->ProcessEvent(press);
}

bool cFrame::MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam)
{
    if (message == WM_NOTIFY && HideFocusRectangle(lParam, result))
        return true;
    // The system saw Alt alone, for the key with it was ours (PressAccessKey),
    // and would enter its menu mode now, where Escape and the next keys only
    // leave the menu; after Alt with another key it enters none.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam == 0 && m_keyWithAlt)
    {
        m_keyWithAlt = false;
        *result = 0;
        return true;
    }
    // Turning high contrast on or off changes the system's colours and says
    // so with both; each may come alone too.
    if (message == WM_SYSCOLORCHANGE || message == WM_SETTINGCHANGE)
        FollowSystemColours();
    return wxFrame::MSWHandleMessage(result, message, wParam, lParam);
}

void cFrame::FollowSystemColours()
{
    const sWindowColours colours = WindowColours();
    if (colours == m_colours)
        return;
    m_colours = colours;
    ApplyColours();
}

// The options, the title and the frame draw their own background; the
// system's texts take the frame's, and its button keeps the system's colours
// in any case.
void cFrame::ApplyColours()
{
    SetBackgroundColour(m_colours.background);
    const sOptionColours options{m_colours.text, m_colours.locked, m_colours.accent, m_colours.text};
    for (wxWindow* child : GetChildren())
    {
        if (child == m_actionButton)
            continue;
        if (auto* option = dynamic_cast<cCheckbox*>(child))
            option->SetColours(options);
        else
            child->SetForegroundColour(m_colours.text);
        if (dynamic_cast<wxStaticText*>(child) == nullptr)
            child->SetBackgroundColour(m_colours.background);
    }
    m_statusMark->SetForegroundColour(m_colours.*m_markColour);
    Refresh();
}
