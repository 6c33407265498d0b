// The test program. Started with -installglobal or -installdriver while a
// test plays the elevated installer (VELK_CHILD_RECORD is set) it does so: it
// records its parameters in the file named by VELK_CHILD_RECORD (and its own
// path in that name with ".program" added), waits while
// the file named by VELK_CHILD_HOLD is missing, reports on its channel as
// VELK_CHILD_REPORTS says (test::eChildReport), and exits with the code in
// VELK_CHILD_EXIT. Started with -installdriver otherwise, it runs the driver
// setup step as the elevated installer does, and reports its outcome so.
#include "install/elevation/ElevatedCopy.h"
#include "install/elevation/cReportChannel.h"
#include "install/failure/FailureTexts.h"
#include "install/plan/Installation.h"
#include "install/thread/cInstallationThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;
std::optional<failure::cFailure> g_installationFailure;

namespace
{
std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// The command line after the program's own (quoted or plain) path.
std::wstring Parameters()
{
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"')
    {
        line = std::wcschr(line + 1, L'"');
        line = line != nullptr ? line + 1 : L"";
    }
    else
        while (*line != L'\0' && *line != L' ')
            ++line;
    while (*line == L' ')
        ++line;
    return line;
}

// The report channel that the command line names, or "".
std::wstring ReportChannel()
{
    const std::wstring parameters = Parameters();
    const std::wstring argument = L" -report=";
    const size_t at = parameters.find(argument);
    return at != std::wstring::npos ? parameters.substr(at + argument.size()) : L"";
}

int PlayElevatedInstaller()
{
    const std::wstring parameters = Parameters();
    const std::wstring record = Environment(L"VELK_CHILD_RECORD");
    test::WriteAll(record + L".program", test::Narrow(test::ThisProgram()));
    test::WriteAll(record, test::Narrow(parameters));
    const std::wstring hold = Environment(L"VELK_CHILD_HOLD");
    for (int i = 0; !hold.empty() && GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES && i < 12000;
         ++i)
        Sleep(10);
    const int exitCode = _wtoi(Environment(L"VELK_CHILD_EXIT").c_str());
    const std::wstring channel = ReportChannel();
    const std::wstring reports = Environment(L"VELK_CHILD_REPORTS");
    if (reports == L"killed")
        test::KillBySignal(L"-report=" + channel);
    if (reports == L"failure")
        cReportChannel::Send(channel, {test::ReportedFailure()});
    else if (reports == L"outcome" && exitCode == 0)
        cReportChannel::Send(channel, cReportChannel::Success());
    return exitCode;
}

bool HasArgument(int argc, char** argv, const char* argument)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == argument)
            return true;
    return false;
}

// As the installer's -installdriver does, with its exit codes and its report.
int InstallDriverElevated()
{
    CoInitialize(nullptr);
    try
    {
        InstallUsbDriver();
        cReportChannel::Send(ReportChannel(), cReportChannel::Success());
        return 0;
    }
    catch (...)
    {
        const failure::cFailure failed = failure::CurrentFailure();
        cReportChannel::Send(ReportChannel(), {failed});
        return static_cast<int>(failure::FactsOf(failed.Id()).driverStepExitCode);
    }
}

// The frames of a crashed thread from the faulting one outwards, as module
// and offset (for objdump or addr2line on the module).
void PrintBacktrace(CONTEXT context)
{
    for (int frame = 0; frame < 40 && context.Rip != 0; ++frame)
    {
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = L"?";
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const wchar_t*>(context.Rip), &module))
            GetModuleFileNameW(module, path, MAX_PATH);
        const wchar_t* name = std::wcsrchr(path, L'\\') != nullptr ? std::wcsrchr(path, L'\\') + 1 : path;
        std::fprintf(stderr, "  #%-2d 0x%016llx %ls+0x%llx\n", frame,
                     static_cast<unsigned long long>(context.Rip), name,
                     static_cast<unsigned long long>(context.Rip - reinterpret_cast<DWORD64>(module)));
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (function == nullptr) // a leaf function: the return address is on top
        {
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                         &establisherFrame, nullptr);
    }
}

// A crash ends the test program at once, naming the test it happened in and
// with the crashed thread's backtrace, and with the exception's code as its
// exit code (the test prefixes run no debugger, which would wait or end the
// program with 0).
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "CRASH in %s.%s: exception 0x%08lx at %p\n",
                 test ? test->test_suite_name() : "no test", test ? test->name() : "",
                 exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
    PrintBacktrace(*exception->ContextRecord);
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

class cTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    // As the installer holds its own file, so that this program can play it.
    HoldRunningFile();
    const bool playing = !Environment(L"VELK_CHILD_RECORD").empty();
    if (HasArgument(argc, argv, "-installglobal") || (playing && HasArgument(argc, argv, "-installdriver")))
        return PlayElevatedInstaller();
    if (HasArgument(argc, argv, "-installdriver"))
        return InstallDriverElevated();

    SetUnhandledExceptionFilter(ReportCrash);
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new cTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
