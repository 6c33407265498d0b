// Process start-up: the command line, the unattended mode and the window mode.
#include "cApp.h"

#include "cFrame.h"

#include "install/Installation.h"
#include "install/cInstallationThread.h"

#include <wx/cmdline.h>

#include <exception>
#include <vector>

// The order of these three definitions is the order of their static
// initialisation: the event type and the outcome text exist before the
// application object can be created.
wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;
wxIMPLEMENT_APP(cApp);

namespace
{
const char* const kSwitches[] = {"installglobal", "usbdriver", "desktopicon"};

void AddSwitches(wxCmdLineParser& parser)
{
    for (const char* name : kSwitches)
        parser.AddSwitch(name, wxEmptyString, wxEmptyString, 0);
}

bool IsSwitch(const wxString& argument)
{
    for (const char* name : kSwitches)
        if (argument == wxString("-") + name || argument == wxString("/") + name)
            return true;
    return false;
}
} // namespace

bool cApp::OnInit()
{
    // The base class's OnInit is not called: it would parse the command line
    // itself and reject the switches declared here.
    wxCmdLineParser parser(argc, argv);
    AddSwitches(parser);
    if (parser.Parse(false) != 0)
    {
        // The parser has reported the argument it did not know and stopped
        // there, so switches after it went unseen: read them again from the
        // recognised arguments alone.
        std::vector<wxString> known{argv[0]};
        for (int i = 1; i < argc; ++i)
            if (IsSwitch(argv[i]))
                known.push_back(argv[i]);
        std::vector<wxChar*> arguments;
        for (wxString& argument : known)
            arguments.push_back(const_cast<wxChar*>(argument.wc_str()));
        parser.SetCmdLine(static_cast<int>(arguments.size()), arguments.data());
        parser.Parse(false);
    }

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
            // for instance): exit code 1, never 0.
            ::ExitProcess(1);
        }
        ::ExitProcess(0);
    }

    cFrame* frame = new cFrame();
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
