// The worker thread of one installation: installs in this process for the
// current user, or for all users through an elevated copy of the installer,
// and reports the outcome with one EVT_INSTALLATION_DONE to the window.
#pragma once

#include "install/elevation/Choices.h"
#include "install/failure/cFailure.h"

#include <windows.h>

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/window.h>

#include <memory>
#include <optional>
#include <string>

// Queued once per installation, after g_installationError holds its outcome.
wxDECLARE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);

// Empty after a successful installation, else the failure text.
extern std::string g_installationError;
// That failure with its cause, as far as it is known; written and read as
// g_installationError is.
extern std::optional<failure::cFailure> g_installationFailure;

class cInstallationThread : public wxThread
{
public:
    cInstallationThread(wxWindow* window, const sChoices& choices);

protected:
    ExitCode Entry() override;

private:
    class cWindowLink;

    void InstallElevated();
    void InstallInProcess();
    void PostDone();

    // The window to notify. It is reached through a link that the window's
    // destruction clears, so the worker never queues to a destroyed window.
    std::shared_ptr<cWindowLink> m_window;
    // The owner of the consent prompts, taken on the window's own thread.
    HWND m_owner;
    sChoices m_choices;
};
