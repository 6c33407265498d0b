// Process start-up: the command line, the unattended mode and the window mode.
#include "cApp.h"

#include "install/Installation.h"
#include "install/cInstallationThread.h"

#include <wx/cmdline.h>

#include <exception>

// The order of these three definitions is the order of their static
// initialisation: the event type and the outcome text exist before the
// application object can be created.
wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;
wxIMPLEMENT_APP(cApp);

bool cApp::OnInit()
{
    // The base class's OnInit is not called: it would parse the command line
    // itself and reject the switches declared here.
    wxCmdLineParser parser(argc, argv);
    parser.AddSwitch("installglobal", wxEmptyString, wxEmptyString, 0);
    parser.AddSwitch("usbdriver", wxEmptyString, wxEmptyString, 0);
    parser.AddSwitch("desktopicon", wxEmptyString, wxEmptyString, 0);
    // An unknown argument makes the parse fail; the switches are read all the same.
    parser.Parse(false);

    if (parser.Found("installglobal"))
    {
        const bool usbDriver = parser.Found("usbdriver");
        const bool desktopIcon = parser.Found("desktopicon");
        // The unattended mode ends here: no window, no event loop, no clean-up.
        try
        {
            PerformInstallation(true, usbDriver, desktopIcon);
        }
        catch (const char*)
        {
            ::ExitProcess(1);
        }
        catch (const std::exception&)
        {
            // Not a failure text, but a failure all the same (an allocation,
            // for instance): report it, never success.
            ::ExitProcess(1);
        }
        ::ExitProcess(0);
    }

    return false;
}
