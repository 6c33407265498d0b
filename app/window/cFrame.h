// The installer's one window: the options, the status row and the button that
// starts the installation and later ends the program.
#pragma once

#include "WindowColours.h"

#include "controls/checkbox/cCheckbox.h"
#include "install/failure/cFailure.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <optional>
#include <string>

class cButtonAccessible;
class cTextAccessible;

class cFrame : public wxFrame
{
public:
    cFrame();

    // The result of the installation: `error` empty for a success, else the
    // failure text, with `reason` (what went wrong and what to do) shown
    // below the status row, where there is one.
    void ShowResult(const std::string& error, const wxString& reason);

private:
    // What the window is doing. This alone decides what a press of the
    // button does, whatever presses it (a click, Space, Enter, a screen
    // reader's default action, BM_CLICK or WM_COMMAND from any program), and
    // whether the window may close; the button's label only shows it.
    enum class eState
    {
        kReady,
        kInstalling,
        kDone
    };

    void OnActionButton(wxCommandEvent& event);
    void OnInstallationDone(wxThreadEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonKey(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    bool PressAccessKey(const wxKeyEvent& event);
    void MoveFocus(bool forward);
    void PressEnter(const wxKeyEvent& event);
    void PressActionButton();
    void Press();
    void StartInstallation();
    // The button's focus rectangle for the mouse (ButtonCues), and the
    // colours: the window's own, or the system's in high contrast, and again
    // whenever the system's colours or settings change.
    bool MSWHandleMessage(WXLRESULT* result, WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
    void FollowSystemColours();
    void ApplyColours();
    // The frame only holds the controls: a click on its background, or on a
    // locked option (which the system passes on to it), leaves the focus
    // where it was instead of taking it where no key does anything.
    bool AcceptsFocus() const override { return false; }
    void ShowInstalling(bool enable);
    void ShowOutcome(const std::optional<failure::cFailure>& failed);
    void ShowFailureReason(const wxString& reason);

    cRadioGroup m_installScope;
    cCheckbox* m_usbDriverBox;
    cCheckbox* m_desktopIconBox;
    cCheckbox* m_allUsersBox;
    wxStaticText* m_statusMark;
    cTextAccessible* m_statusMarkAccessible; // owned by the mark
    wxStaticText* m_statusText;
    cTextAccessible* m_statusTextAccessible; // owned by the status text
    wxButton* m_actionButton;
    cButtonAccessible* m_actionButtonAccessible; // owned by the button
    wxStaticText* m_failureReason;
    eState m_state;
    sWindowColours m_colours;
    // Which of the colours the status mark shows: the accent before a result.
    wxColour sWindowColours::*m_markColour;
    // An access key was pressed with Alt since Alt went down.
    bool m_keyWithAlt;
};
