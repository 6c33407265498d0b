// Process start-up: the command line, the unattended mode and the window mode.
#include "cApp.h"

#include "FailureLine.h"
#include "cFrame.h"

#include "install/FailureTexts.h"
#include "install/Installation.h"
#include "install/Switches.h"
#include "install/cInstallationThread.h"

#include <wx/cmdline.h>

#include <functional>
#include <vector>

// The order of these three definitions is the order of their static
// initialisation: the event type and the outcome text exist before the
// application object can be created.
wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;
wxIMPLEMENT_APP(cApp);

namespace
{
void AddSwitches(wxCmdLineParser& parser)
{
    for (const char* name : switches::kNames)
        parser.AddSwitch(name, wxEmptyString, wxEmptyString, 0);
}

// Ends an unattended mode: exit code 0 when `step` returns, else its failure
// line and the exit code that `exitCodeOf` gives for it. No window, no event
// loop, no clean-up.
[[noreturn]] void RunUnattended(const std::function<void()>& step,
                                const std::function<DWORD(const std::string&)>& exitCodeOf)
{
    try
    {
        step();
    }
    catch (...)
    {
        // Also for what is not a failure text (an allocation, say): never
        // exit code 0, and never a box that waits for somebody.
        const std::string text = failure::CurrentText();
        WriteFailureLine(text);
        ::ExitProcess(exitCodeOf(text));
    }
    ::ExitProcess(0);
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
    std::vector<wxString> given;
    for (int i = 1; i < argc; ++i)
        given.push_back(argv[i]);
    const switches::sCommandLine line = switches::Read(given);
    if (line.refused)
    {
        // Nobody may be there to see a window: it would wait for ever, or an
        // installation would go on without what was asked for.
        WriteFailureLine("Invalid switch: " + EscapedForLine(line.refused->ToStdWstring()));
        ::ExitProcess(1);
    }
    std::vector<wxString> recognised{argv[0]};
    recognised.insert(recognised.end(), line.switches.begin(), line.switches.end());
    std::vector<wxString> arguments = recognised;
    arguments.insert(arguments.end(), line.others.begin(), line.others.end());
    wxCmdLineParser parser;
    AddSwitches(parser);
    Parse(parser, arguments);
    // The parser reports an argument that it does not know (an ignored one,
    // on the standard error stream) and fails the parse: the switches are
    // read again from the recognised arguments alone, so that what the parser
    // found does not depend on how it fails.
    if (recognised.size() != arguments.size())
        Parse(parser, recognised);

    if (parser.Found(switches::kInstallGlobal))
    {
        const bool usbDriver = parser.Found(switches::kUsbDriver);
        const bool desktopIcon = parser.Found(switches::kDesktopIcon);
        RunUnattended([=] { PerformInstallation(true, usbDriver, desktopIcon); },
                      [](const std::string&) { return 1; });
    }
    // Started elevated by an installation for the current user, which
    // reports the failure that the exit code names.
    if (parser.Found(switches::kInstallDriver))
        RunUnattended([] { InstallUsbDriver(); }, failure::DriverStepExitCode);

    cFrame* frame = new cFrame();
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
