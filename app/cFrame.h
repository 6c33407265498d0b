// The installer's one window: the options, the status row and the button that
// starts the installation and later ends the program.
#pragma once

#include "controls/cCheckbox.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <string>

class cInstallationThread;
class cTextAccessible;

class cFrame : public wxFrame
{
public:
    cFrame();

private:
    void OnActionButton(wxCommandEvent& event);
    void OnInstallationDone(wxThreadEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonKey(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void MoveFocus(bool forward);
    void PressActionButton();
    // The frame only holds the controls: a click on its background, or on a
    // locked option (which the system passes on to it), leaves the focus
    // where it was instead of taking it where no key does anything.
    bool AcceptsFocus() const override { return false; }
    void ShowInstalling(bool enable);
    void ShowResult(const std::string& error);

    cRadioGroup m_installScope;
    cCheckbox* m_usbDriverBox;
    cCheckbox* m_desktopIconBox;
    cCheckbox* m_allUsersBox;
    wxStaticText* m_statusMark;
    cTextAccessible* m_statusMarkAccessible; // owned by the mark
    wxStaticText* m_statusText;
    wxButton* m_actionButton;
    cInstallationThread* m_thread;
    bool m_installing;
};
