// Process start-up: the command line, the unattended mode and the window mode.
#include "cApp.h"

#include "Facts.h"
#include "app/outcome/FailureLine.h"
#include "app/window/cFrame.h"

#include "install/elevation/Switches.h"
#include "install/elevation/cReportChannel.h"
#include "install/failure/FailureTexts.h"
#include "install/plan/Installation.h"
#include "install/thread/cInstallationThread.h"

#include <wx/msgout.h>

#include <functional>
#include <optional>
#include <vector>

// The order of these three definitions is the order of their static
// initialisation: the event type and the outcome text exist before the
// application object can be created.
wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;
std::optional<failure::cFailure> g_installationFailure;
wxIMPLEMENT_APP(cApp);

namespace
{
// Ends an unattended mode: exit code 0 when `step` returns, else its failure
// line, its cause's line and the exit code that `exitCodeOf` gives for it;
// either way after its report to the window's process that started it (where
// `reportChannel` names one), which counts nothing as done that is not
// reported. No window, no event loop, no clean-up.
[[noreturn]] void RunUnattended(const std::function<void()>& step,
                                const std::function<DWORD(failure::eFailure)>& exitCodeOf,
                                const std::optional<std::wstring>& reportChannel)
{
    try
    {
        step();
    }
    catch (...)
    {
        // Also for what is not a failure text (an allocation, say): never
        // exit code 0, and never a box that waits for somebody.
        const failure::cFailure failed = failure::CurrentFailure();
        WriteFailureLine(failure::TextOf(failed.Id()));
        WriteCauseLine(failed.Cause());
        if (reportChannel)
            cReportChannel::Send(*reportChannel, {failed});
        ::ExitProcess(exitCodeOf(failed.Id()));
    }
    if (reportChannel)
        cReportChannel::Send(*reportChannel, cReportChannel::Success());
    ::ExitProcess(facts::kExitSuccess);
}

// Reports an argument that the installer ignores, through the library's
// message output (standard error), as one line.
void ReportIgnored(const wxString& argument)
{
    wxMessageOutput::Get()->Output("Ignored argument: " +
                                   wxString::FromUTF8(EscapedForLine(argument.ToStdWstring())));
}
} // namespace

cApp::cApp()
{
    // Before anything can report. Where the library is built with message
    // boxes, its own message output shows one whenever no console is
    // attached, standard error redirected or not, and an unattended run would
    // wait for ever for somebody to close it. In UTF-8, as the failure line.
    delete wxMessageOutput::Set(new wxMessageOutputStderr(stderr, wxConvUTF8));
}

bool cApp::OnInit()
{
    // The base class's OnInit is not called: it would parse the command line
    // itself. The command line is read once, by the installer's own rule,
    // which alone parses it.
    std::vector<wxString> given;
    for (int i = 1; i < argc; ++i)
        given.push_back(argv[i]);
    const switches::sCommandLine line = switches::Read(given);
    if (line.refused)
    {
        // Nobody may be there to see a window: it would wait for ever, or an
        // installation would go on without what was asked for.
        WriteFailureLine("Invalid switch: " + EscapedForLine(line.refused->ToStdWstring()));
        ::ExitProcess(facts::kExitFailure);
    }
    for (const wxString& other : line.others)
        ReportIgnored(other);

    switch (line.mode)
    {
    case switches::eMode::kInstallGlobal:
        RunUnattended([&] { PerformInstallation(line.choices); },
                      [](failure::eFailure) { return static_cast<DWORD>(facts::kExitFailure); },
                      line.reportChannel);
    case switches::eMode::kInstallDriver:
        // Started elevated by an installation for the current user, which
        // reports the failure that the exit code names.
        RunUnattended([] { InstallUsbDriver(); },
                      [](failure::eFailure failed) { return failure::FactsOf(failed).driverStepExitCode; },
                      line.reportChannel);
    case switches::eMode::kWindow:
        break;
    }

    cFrame* frame = new cFrame();
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
