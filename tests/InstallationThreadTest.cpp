// The installation thread: the elevated re-launch (this test program plays the
// elevated installer, see TestMain.cpp), the in-process path, and the one
// completion event that every outcome ends with.
#include "install/cInstallationThread.h"

#include <wx/frame.h>

#include "support/EventPump.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{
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

// An installation thread that tells when it has ended, after its last write
// of g_installationError: only then may a test read that text without an event.
class cObservedThread : public cInstallationThread
{
public:
    cObservedThread(wxWindow* window, std::shared_ptr<std::atomic<bool>> ended)
        : cInstallationThread(window, true, false, false), m_ended(std::move(ended))
    {
    }

protected:
    void OnExit() override { m_ended->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_ended;
};

class InstallationThread : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Clear();
        test::RemoveInstallation();
    }
    void TearDown() override { faults::Clear(); }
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
    const test::cElevatedChild child;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameters);
        child.Forget();
        const sOutcome outcome = Install(true, c.usbDriver, c.desktopIcon);
        EXPECT_EQ(child.Parameters(), c.parameters);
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
        int exitCode;
        const char* fault;
        bool childRuns;
        const char* text;
    } cases[] = {
        {"elevated process exits with 1", 1, "", true, "Installation process failed"},
        {"elevated process exits with 7", 7, "", true, "Installation process failed"},
        {"user declines the prompt", 0, "ShellExecuteEx", false, "Unable to switch to admin rights"},
        {"started without a process handle", 0, "ShellExecuteEx:nohandle", false,
         "Unable to switch to admin rights"},
        {"exit code unreadable", 0, "GetExitCodeProcess", true, "Unable to switch to admin rights"},
        {"own path unknown", 0, "GetModuleFileName", false, "Unable to find installation process"},
        {"own path cut short", 0, "GetModuleFileName:cut", false, "Unable to find installation process"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const test::cElevatedChild child(c.exitCode);
        faults::Set(c.fault);
        const sOutcome outcome = Install(true, true, true);
        faults::Clear();
        EXPECT_EQ(child.Started(), c.childRuns);
        EXPECT_EQ(outcome.events, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_EQ(outcome.error, c.text);
    }
}

TEST_F(InstallationThread, InstallsInProcessForTheCurrentUser)
{
    const test::cElevatedChild child;
    const sOutcome outcome = Install(false, false, true);
    EXPECT_EQ(outcome.events, 1);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.error, "");
    const auto paths = test::InstallPaths(false);
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
    EXPECT_FALSE(child.Started()); // no elevated process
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
    const test::cElevatedChild child(5, true);
    g_installationError.clear();

    auto events = std::make_shared<int>(0);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto* window = new wxFrame(nullptr, wxID_ANY, "target");
    window->Bind(EVT_INSTALLATION_DONE, [events](wxThreadEvent&) { ++*events; });
    auto* thread = new cObservedThread(window, ended);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    ASSERT_TRUE(test::PumpUntil([&] { return child.Started(); }, 60000)) << "child not started";

    delete window;
    child.Release();
    ASSERT_TRUE(test::PumpUntil([&] { return ended->load(); }, 60000)) << "worker did not end";
    test::Pump(500);
    EXPECT_EQ(g_installationError, "Installation process failed");
    EXPECT_EQ(*events, 0);
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}
} // namespace
