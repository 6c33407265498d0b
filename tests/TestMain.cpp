// The test program. Started with -installglobal it plays the elevated
// installer for the thread tests instead: it records its parameters in the
// file named by VELK_CHILD_RECORD, waits while the file named by
// VELK_CHILD_HOLD is missing, and exits with the code in VELK_CHILD_EXIT.
#include "install/cInstallationThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

wxDEFINE_EVENT(EVT_INSTALLATION_DONE, wxThreadEvent);
std::string g_installationError;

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

int PlayElevatedInstaller()
{
    const std::wstring parameters = Parameters();
    const std::wstring record = Environment(L"VELK_CHILD_RECORD");
    test::WriteAll(record, test::Narrow(parameters));
    const std::wstring hold = Environment(L"VELK_CHILD_HOLD");
    for (int i = 0; !hold.empty() && GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES && i < 12000;
         ++i)
        Sleep(10);
    return _wtoi(Environment(L"VELK_CHILD_EXIT").c_str());
}

bool IsElevatedInstaller(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-installglobal")
            return true;
    return false;
}

class cTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    if (IsElevatedInstaller(argc, argv))
        return PlayElevatedInstaller();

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
