// The installer's one window: the options, the status row and the button that
// starts the installation and later ends the program.
#pragma once

#include "controls/cCheckbox.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <string>

class cInstallationThread;

class cFrame : public wxFrame
{
public:
    cFrame();

private:
    void OnActionButton(wxCommandEvent& event);
    void OnInstallationDone(wxThreadEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnButtonKey(wxKeyEvent& event);
    void ShowInstalling(bool enable);
    void ShowResult(const std::string& error);

    cRadioGroup m_installScope;
    cCheckbox* m_usbDriverBox;
    cCheckbox* m_desktopIconBox;
    cCheckbox* m_allUsersBox;
    wxStaticText* m_statusMark;
    wxStaticText* m_statusText;
    wxButton* m_actionButton;
    cInstallationThread* m_thread;
    bool m_installing;
};
