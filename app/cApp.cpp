// Process start-up: the command line, the unattended mode and the window mode.
#include "cApp.h"

#include "FailureLine.h"
#include "cFrame.h"

#include "install/Installation.h"
#include "install/cInstallationThread.h"

#include <wx/arrstr.h>
#include <wx/cmdline.h>

#include <cstring>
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

// Windows switches are case-insensitive by convention: "/INSTALLGLOBAL" from a
// deployment tool must not open the window, which would wait for a click that
// never comes. Gives the switch as declared, or an empty text.
wxString AsSwitch(const wxString& argument)
{
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/'))
        return {};
    for (const char* name : kSwitches)
        if (argument.Mid(1).IsSameAs(name, false))
            return argument.Left(1) + name;
    return {};
}

// Whether the argument begins as one of the switches does but goes on with
// something else ("-installglobal=1", "/usbdriverX"): a mistake to report,
// not an unknown argument to pass over, as the switch would go unseen.
bool IsMangledSwitch(const wxString& argument)
{
    const wxString text = argument.Strip(wxString::leading);
    if (text.empty() || (text[0] != '-' && text[0] != '/'))
        return false;
    for (const char* name : kSwitches)
        if (text.Mid(1, std::strlen(name)).IsSameAs(name, false))
            return true;
    return false;
}

// The switches in one argument: the argument itself, or several separated by
// blanks, as deployment tools pass them when they quote the whole parameter
// text ("/installglobal /usbdriver"). Empty when it is anything else.
std::vector<wxString> SwitchesIn(const wxString& argument)
{
    std::vector<wxString> switches;
    for (const wxString& part : wxSplit(argument, ' ', '\0'))
    {
        if (part.empty())
            continue;
        const wxString asSwitch = AsSwitch(part);
        if (asSwitch.empty())
            return {};
        switches.push_back(asSwitch);
    }
    return switches;
}

// Parses the command line with the switches in the case they are declared in.
void Parse(wxCmdLineParser& parser, std::vector<wxString> arguments)
{
    std::vector<wxChar*> pointers;
    for (wxString& argument : arguments)
        pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
    parser.SetCmdLine(static_cast<int>(pointers.size()), pointers.data());
    parser.Parse(false);
}
} // namespace

bool cApp::OnInit()
{
    // The base class's OnInit is not called: it would parse the command line
    // itself and reject the switches declared here.
    std::vector<wxString> arguments{argv[0]};
    std::vector<wxString> switches{argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        const std::vector<wxString> found = SwitchesIn(argv[i]);
        if (found.empty() && IsMangledSwitch(argv[i]))
        {
            // Neither mode can tell what was meant; the window would wait for
            // a person who may not be there.
            WriteFailureLine(std::string("Invalid switch: ") + argv[i].utf8_str().data());
            ::ExitProcess(1);
        }
        if (found.empty())
            arguments.push_back(argv[i]);
        arguments.insert(arguments.end(), found.begin(), found.end());
        switches.insert(switches.end(), found.begin(), found.end());
    }
    wxCmdLineParser parser;
    AddSwitches(parser);
    Parse(parser, arguments);
    // The parser reports an argument it does not know (on the standard error
    // stream) and stops there, so switches after it would go unseen: they are
    // read again from the recognised arguments alone.
    if (switches.size() != arguments.size())
        Parse(parser, switches);

    if (parser.Found("installglobal"))
    {
        const bool usbDriver = parser.Found("usbdriver");
        const bool desktopIcon = parser.Found("desktopicon");
        // The unattended mode ends here: no window, no event loop, no clean-up.
        try
        {
            PerformInstallation(true, usbDriver, desktopIcon);
        }
        catch (...)
        {
            // Also for what is not a failure text (an allocation, say): exit
            // code 1, never 0, and never a box that waits for somebody.
            WriteFailureLine(CurrentFailureText());
            ::ExitProcess(1);
        }
        ::ExitProcess(0);
    }

    cFrame* frame = new cFrame();
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
