// The installation thread: the elevated re-launch (this test program plays the
// elevated installer, see TestMain.cpp), the in-process path, and the one
// completion event that every outcome ends with.
#include "install/cInstallationThread.h"

#include <wx/frame.h>

#include "support/EventPump.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const std::wstring kChildRecord = test::TempFolder() + L"velk-child-parameters.txt";
const std::wstring kChildRelease = test::TempFolder() + L"velk-child-release";

// What the window saw of the installation.
struct sOutcome
{
    int events = 0;
    bool onMainThread = true;
    std::string error; // g_installationError as the handler read it
};

// Starts one installation thread for a hidden window and collects its events:
// waits for the first one, then a little longer to make sure no second comes.
sOutcome Install(bool allUsers, bool usbDriver, bool desktopIcon)
{
    g_installationError.clear();
    auto outcome = std::make_shared<sOutcome>();
    auto* window = new wxFrame(nullptr, wxID_ANY, "target");
    window->Bind(EVT_INSTALLATION_DONE,
                 [outcome](wxThreadEvent& event)
                 {
                     ++outcome->events;
                     outcome->onMainThread = outcome->onMainThread && wxThread::IsMain();
                     outcome->error = g_installationError;
                     EXPECT_EQ(event.GetId(), wxID_ANY);
                 });
    auto* thread = new cInstallationThread(window, allUsers, usbDriver, desktopIcon);
    EXPECT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    EXPECT_TRUE(test::PumpUntil([&] { return outcome->events > 0; }, 120000)) << "no completion event";
    test::Pump(500);
    delete window;
    return *outcome;
}

std::string ChildParameters()
{
    if (!test::Exists(kChildRecord))
        return "<not started>";
    const auto text = test::ReadAll(kChildRecord);
    return std::string(text.begin(), text.end());
}

class InstallationThread : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Clear();
        test::RemoveInstallation();
        test::RemoveTree(kChildRecord);
        test::RemoveTree(kChildRelease);
        test::SetEnvironment("VELK_CHILD_RECORD", test::Narrow(kChildRecord));
        test::SetEnvironment("VELK_CHILD_EXIT", "0");
    }
    void TearDown() override
    {
        faults::Clear();
        test::SetEnvironment("VELK_CHILD_HOLD", "");
    }
};

TEST_F(InstallationThread, RelaunchesElevatedWithTheChosenSwitches)
{
    const struct
    {
        bool usbDriver;
        bool desktopIcon;
        const char* parameters;
    } cases[] = {
        {false, false, "-installglobal"},
        {false, true, "-installglobal -desktopicon"},
        {true, false, "-installglobal -usbdriver"},
        {true, true, "-installglobal -usbdriver -desktopicon"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameters);
        test::RemoveTree(kChildRecord);
        const sOutcome outcome = Install(true, c.usbDriver, c.desktopIcon);
        EXPECT_EQ(ChildParameters(), c.parameters);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, "");
    }
}

TEST_F(InstallationThread, ElevatedFailuresGiveTheirTexts)
{
    const struct
    {
        const char* name;
        const char* exitCode;
        const char* fault;
        bool childRuns;
        const char* text;
    } cases[] = {
        {"elevated process exits with 1", "1", "", true, "Installation process failed"},
        {"elevated process exits with 7", "7", "", true, "Installation process failed"},
        {"user declines the prompt", "0", "ShellExecuteEx", false, "Unable to switch to admin rights"},
        {"started without a process handle", "0", "ShellExecuteEx:nohandle", false,
         "Unable to switch to admin rights"},
        {"exit code unreadable", "0", "GetExitCodeProcess", true, "Unable to switch to admin rights"},
        {"own path unknown", "0", "GetModuleFileName", false, "Unable to find installation process"},
        {"own path cut short", "0", "GetModuleFileName:cut", false, "Unable to find installation process"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveTree(kChildRecord);
        test::SetEnvironment("VELK_CHILD_EXIT", c.exitCode);
        faults::Set(c.fault);
        const sOutcome outcome = Install(true, true, true);
        faults::Clear();
        EXPECT_EQ(test::Exists(kChildRecord), c.childRuns);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, c.text);
    }
}

TEST_F(InstallationThread, InstallsInProcessForTheCurrentUser)
{
    const sOutcome outcome = Install(false, false, true);
    EXPECT_EQ(outcome.events, 1);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.error, "");
    const auto paths = test::InstallPaths(false);
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    EXPECT_FALSE(test::Exists(kChildRecord)); // no elevated process
}

TEST_F(InstallationThread, InProcessFailuresGiveTheStepsTextOrANonEmptyOne)
{
    const struct
    {
        const char* fault;
        const char* text;
    } cases[] = {
        {"CoCreateInstance", "Unable to create link"},
        {"WriteFile@1:short", "Unable to write to target folder"},
        {"WriteFile@1:bad_alloc", "std::bad_alloc"},
        {"WriteFile@1:int", "Installation failed unexpectedly"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        test::RemoveInstallation();
        faults::Set(c.fault);
        const sOutcome outcome = Install(false, false, false);
        faults::Clear();
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, c.text);
    }
}

// A window destroyed while the worker still waits for the elevated process is
// never sent the completion event.
TEST_F(InstallationThread, WindowDestroyedWhileWaitingIsNotReached)
{
    test::SetEnvironment("VELK_CHILD_HOLD", test::Narrow(kChildRelease));
    test::SetEnvironment("VELK_CHILD_EXIT", "5");
    g_installationError.clear();

    auto events = std::make_shared<int>(0);
    auto* window = new wxFrame(nullptr, wxID_ANY, "target");
    window->Bind(EVT_INSTALLATION_DONE, [events](wxThreadEvent&) { ++*events; });
    auto* thread = new cInstallationThread(window, true, false, false);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    ASSERT_TRUE(test::PumpUntil([] { return test::Exists(kChildRecord); }, 60000)) << "child not started";

    delete window;
    test::WriteAll(kChildRelease, "go");
    // The worker stores its outcome just before it would post.
    EXPECT_TRUE(test::PumpUntil([] { return !g_installationError.empty(); }, 60000));
    test::Pump(1000);
    EXPECT_EQ(g_installationError, "Installation process failed");
    EXPECT_EQ(*events, 0);
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}
} // namespace
