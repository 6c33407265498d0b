// The installer window in this process: its layout, its states and its
// handlers, driven through the events a person's actions send.
#include "Facts.h"
#include "app/WrappedText.h"
#include "app/cFrame.h"
#include "controls/cStaticText.h"
#include "install/FailureTexts.h"
#include "install/FailureWords.h"
#include "install/cInstallationLock.h"
#include "install/cInstallationThread.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "support/AccessibleFacts.h"
#include "support/EventPump.h"
#include "support/Faults.h"
#include "support/TestSupport.h"
#include "support/cWinEventLog.h"

#include <gtest/gtest.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The window's controls, found in their creation order.
struct sParts
{
    cStaticText* title;
    cCheckbox* desktopIcon;
    cCheckbox* currentUser;
    cCheckbox* allUsers;
    wxStaticText* scopeText;
    cCheckbox* usbDriver;
    wxStaticText* driverText;
    wxStaticText* mark;
    wxStaticText* status;
    wxButton* button;
    wxStaticText* reason;
};

sParts PartsOf(wxWindow* frame)
{
    const wxWindowList& c = frame->GetChildren();
    EXPECT_EQ(c.size(), 11u);
    auto at = [&](size_t i) { return c[i]; };
    return {dynamic_cast<cStaticText*>(at(0)),  dynamic_cast<cCheckbox*>(at(1)),
            dynamic_cast<cCheckbox*>(at(2)),    dynamic_cast<cCheckbox*>(at(3)),
            dynamic_cast<wxStaticText*>(at(4)), dynamic_cast<cCheckbox*>(at(5)),
            dynamic_cast<wxStaticText*>(at(6)), dynamic_cast<wxStaticText*>(at(7)),
            dynamic_cast<wxStaticText*>(at(8)), dynamic_cast<wxButton*>(at(9)),
            dynamic_cast<wxStaticText*>(at(10))};
}

void Press(wxButton* button)
{
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
}

bool CloseButtonGreyed(wxWindow* frame)
{
    const UINT state = GetMenuState(GetSystemMenu(frame->GetHWND(), FALSE), SC_CLOSE, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

// What `action` writes to the process's standard output: the C stream's
// descriptor points at a file while the action, and only the action, runs,
// so that googletest's own messages always reach the console.
std::string OutputOf(const std::function<void()>& action)
{
    const std::wstring path = test::TempFolder() + L"velk-captured-output.txt";
    std::fflush(stdout);
    std::FILE* file = _wfopen(path.c_str(), L"w+");
    const int saved = _dup(_fileno(stdout));
    _dup2(_fileno(file), _fileno(stdout));
    action();
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    _wremove(path.c_str());
    return text;
}

class Window : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Reset();
        test::RemoveInstallation();
        g_installationError.clear();
        g_installationFailure.reset();
        m_frame = new cFrame();
        m_frame->Show();
        m_frame->Bind(wxEVT_DESTROY,
                      [this](wxWindowDestroyEvent& event)
                      {
                          if (event.GetEventObject() == m_frame)
                              m_frame = nullptr;
                          event.Skip();
                      });
        m_parts = PartsOf(m_frame);
    }
    void TearDown() override
    {
        faults::Reset();
        if (m_frame != nullptr)
            delete m_frame;
    }

    // A key as a person presses it: to the control with the focus, or, while
    // none has it, to the window.
    void PressKey(int key, int modifiers = wxMOD_NONE)
    {
        wxWindow* focus = wxWindow::FindFocus();
        test::PressKey(focus != nullptr ? focus : m_frame, key, modifiers);
    }

    bool Finished()
    {
        return test::PumpUntil([this] { return m_parts.button->GetLabel() == "Exit"; }, 120000);
    }

    cFrame* m_frame = nullptr;
    sParts m_parts{};
};

TEST_F(Window, LaysOutEveryControlFromTheLayoutUnit)
{
    const sParts& p = m_parts;
    EXPECT_EQ(m_frame->GetTitle(), facts::kTitle);
    // A worked example for one font: Wine's default font at 96 dpi, enlarged
    // 1.5 times, has a character height of 20 pixels. The layout unit U = 20
    // gives the borders U/2 = 10, U x 1.25 = 25 and U x 1.6 = 32.
    ASSERT_EQ(m_frame->GetCharHeight(), 20) << "the example below is for a layout unit of 20 pixels";
    const wxRect title = p.title->GetRect();
    EXPECT_EQ(title.GetPosition(), wxPoint(42, 10)); // 32 + 10 from the left, 10 from the top
    EXPECT_EQ(title.height, 20);
    EXPECT_EQ(p.desktopIcon->GetPosition(), wxPoint(32, 65)); // below the title: 10 + 25
    EXPECT_EQ(p.currentUser->GetPosition(), wxPoint(32, p.desktopIcon->GetRect().GetBottom() + 1 + 25));
    EXPECT_EQ(p.allUsers->GetPosition(), wxPoint(32, p.currentUser->GetRect().GetBottom() + 1 + 10));
    EXPECT_EQ(p.scopeText->GetPosition(),
              wxPoint(32 + p.allUsers->GetTextOffset(), p.allUsers->GetRect().GetBottom() + 1));
    EXPECT_EQ(p.usbDriver->GetPosition(), wxPoint(32, p.scopeText->GetRect().GetBottom() + 1 + 25));
    EXPECT_EQ(p.driverText->GetPosition(),
              wxPoint(32 + p.usbDriver->GetTextOffset(), p.usbDriver->GetRect().GetBottom() + 1));
    const int rowTop = p.driverText->GetRect().GetBottom() + 1 + 32;
    EXPECT_EQ(p.mark->GetPosition().x, 42);
    EXPECT_EQ(p.button->GetPosition(),
              wxPoint(m_frame->GetClientSize().x - 32 - p.button->GetSize().x, rowTop));
    EXPECT_EQ(m_frame->GetClientSize().y, p.button->GetRect().GetBottom() + 1 + 25);
    EXPECT_EQ(p.status->GetPosition().x, p.mark->GetRect().GetRight() + 1);

    // The fonts: 1.5 times the default, the title bold, the descriptions 0.8 of that.
    EXPECT_TRUE(p.title->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
    EXPECT_EQ(p.title->GetFont().GetFractionalPointSize(), m_frame->GetFont().GetFractionalPointSize());
    EXPECT_NEAR(p.scopeText->GetFont().GetFractionalPointSize(),
                m_frame->GetFont().GetFractionalPointSize() * 0.8, 0.01);
    EXPECT_EQ(p.driverText->GetFont(), p.scopeText->GetFont());
    EXPECT_EQ(m_frame->GetBackgroundColour(), *wxWHITE);
    // The program's icon, from the same resources as the installer's.
    EXPECT_NE(SendMessageW(m_frame->GetHWND(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(Window, StartsWithTheDefaultOptionsAndCannotShrink)
{
    const sParts& p = m_parts;
    EXPECT_TRUE(p.desktopIcon->GetValue());
    EXPECT_TRUE(p.currentUser->GetValue());
    EXPECT_FALSE(p.allUsers->GetValue());
    EXPECT_FALSE(p.usbDriver->GetValue());
    EXPECT_EQ(p.mark->GetLabel(), "     ");
    EXPECT_EQ(p.mark->GetForegroundColour(), wxColour(0, 144, 31));
    EXPECT_EQ(p.status->GetLabel(), " ");
    EXPECT_EQ(p.button->GetLabel(), "Install");
    EXPECT_TRUE(p.button->IsEnabled());
    EXPECT_FALSE(CloseButtonGreyed(m_frame));

    const wxSize initial = m_frame->GetClientSize();
    m_frame->SetClientSize(initial.x / 2, initial.y / 2);
    EXPECT_EQ(m_frame->GetClientSize(), initial);
    // Enlarged, the content stays at the top, centred.
    const wxPoint title = m_frame->ClientToScreen(p.title->GetPosition());
    m_frame->SetClientSize(initial.x + 200, initial.y + 100);
    m_frame->Layout();
    EXPECT_EQ(m_frame->ClientToScreen(p.title->GetPosition()), title + wxPoint(100, 0));
}

// The button is the window's default button and has the focus when the
// window opens.
TEST_F(Window, OpensWithTheFocusOnTheDefaultButton)
{
    const sParts& p = m_parts;
    EXPECT_EQ(m_frame->GetDefaultItem(), p.button);
    const HWND button = static_cast<HWND>(p.button->GetHandle());
    EXPECT_NE(GetWindowLongW(button, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
    EXPECT_EQ(wxWindow::FindFocus(), p.button);
}

// Tab and Shift+Tab go round the desktop-icon box, the scope group (at its
// selected button), the driver box and the button.
TEST_F(Window, TabGoesRoundTheOptionsAndTheButton)
{
    const sParts& p = m_parts;
    const struct
    {
        const char* name;
        cCheckbox* scope;
        int modifiers;
        std::vector<wxWindow*> visits;
    } cases[] = {
        {"Tab",
         p.currentUser,
         wxMOD_NONE,
         {p.desktopIcon, p.currentUser, p.usbDriver, p.button, p.desktopIcon}},
        {"Shift+Tab",
         p.currentUser,
         wxMOD_SHIFT,
         {p.usbDriver, p.currentUser, p.desktopIcon, p.button, p.usbDriver}},
        {"Tab, all users chosen", p.allUsers, wxMOD_NONE, {p.desktopIcon, p.allUsers, p.usbDriver, p.button}},
        {"Shift+Tab, all users chosen", p.allUsers, wxMOD_SHIFT, {p.usbDriver, p.allUsers, p.desktopIcon}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::ReleaseLeftButton(c.scope);
        p.button->SetFocus();
        for (wxWindow* expected : c.visits)
        {
            PressKey(WXK_TAB, c.modifiers);
            EXPECT_EQ(wxWindow::FindFocus(), expected);
        }
    }
    // Tab with Ctrl or Alt is not the window's.
    PressKey(WXK_TAB, wxMOD_CONTROL);
    EXPECT_EQ(wxWindow::FindFocus(), p.desktopIcon);
}

// Enter presses the button wherever the focus is.
TEST_F(Window, EnterPressesTheButtonWhereverTheFocusIs)
{
    const sParts& p = m_parts;
    int presses = 0;
    // Bound last, so called first: the press is counted, and no installation starts.
    p.button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
    const struct
    {
        const char* name;
        wxWindow* focus;
        int key;
        int modifiers;
        int presses;
    } cases[] = {
        {"on the button", p.button, WXK_RETURN, wxMOD_NONE, 1},
        {"on the desktop-icon box", p.desktopIcon, WXK_RETURN, wxMOD_NONE, 1},
        {"on a radio button", p.currentUser, WXK_RETURN, wxMOD_NONE, 1},
        {"on the driver box", p.usbDriver, WXK_NUMPAD_ENTER, wxMOD_NONE, 1},
        {"with Ctrl", p.usbDriver, WXK_RETURN, wxMOD_CONTROL, 0},
        {"Space on an option", p.usbDriver, WXK_SPACE, wxMOD_NONE, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        presses = 0;
        c.focus->SetFocus();
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(presses, c.presses);
    }
}

// Every option from the keyboard alone, and Enter installs with them; then
// the options stay locked and the keys reach only "Exit".
TEST_F(Window, KeyboardAloneSetsEveryOptionAndInstalls)
{
    const sParts& p = m_parts;
    const test::cElevatedChild child;
    PressKey(WXK_TAB);
    PressKey(WXK_SPACE); // no desktop icon
    PressKey(WXK_TAB);
    PressKey(WXK_DOWN); // for all users
    PressKey(WXK_TAB);
    PressKey(WXK_SPACE); // with the driver
    EXPECT_FALSE(p.desktopIcon->GetValue());
    EXPECT_FALSE(p.currentUser->GetValue());
    EXPECT_TRUE(p.allUsers->GetValue());
    EXPECT_TRUE(p.usbDriver->GetValue());
    PressKey(WXK_RETURN);
    EXPECT_EQ(p.status->GetLabel(), "Installing...");
    PressKey(WXK_TAB); // nothing takes the focus while installing
    EXPECT_FALSE(p.desktopIcon->HasFocus());
    ASSERT_TRUE(Finished());
    EXPECT_EQ(child.Parameters(), "-installglobal -usbdriver");

    EXPECT_EQ(wxWindow::FindFocus(), p.button);
    for (int modifiers : {wxMOD_NONE, wxMOD_SHIFT})
    {
        PressKey(WXK_TAB, modifiers);
        EXPECT_EQ(wxWindow::FindFocus(), p.button);
    }
    // Keys sent to a locked option change nothing either.
    test::PressKey(p.usbDriver, WXK_SPACE);
    test::PressKey(p.allUsers, WXK_UP);
    EXPECT_TRUE(p.usbDriver->GetValue());
    EXPECT_TRUE(p.allUsers->GetValue());
    PressKey(WXK_RETURN); // "Exit"
    test::PumpUntil([this] { return m_frame == nullptr; }, 5000);
    EXPECT_EQ(m_frame, nullptr);
}

// A click where no control takes the focus leaves it where it was, so that
// the keys go on working; one on a description focuses its option.
TEST_F(Window, ClicksKeepTheKeyboardWorking)
{
    const sParts& p = m_parts;
    const auto clickAt = [](wxWindow* window, wxPoint point)
    {
        const HWND hwnd = static_cast<HWND>(window->GetHWND());
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        test::Pump(50);
    };
    p.usbDriver->SetFocus();
    clickAt(m_frame, wxPoint(2, 2)); // the background
    EXPECT_EQ(wxWindow::FindFocus(), p.usbDriver);
    clickAt(p.title, wxPoint(2, 2));
    EXPECT_EQ(wxWindow::FindFocus(), p.usbDriver);
    clickAt(p.scopeText, wxPoint(2, 2));
    EXPECT_EQ(wxWindow::FindFocus(), p.allUsers);
    EXPECT_TRUE(p.allUsers->GetValue());
    PressKey(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), p.usbDriver);
    // A click on a locked option reaches the frame, as one on the background.
    p.usbDriver->Disable();
    p.button->SetFocus();
    clickAt(m_frame, p.usbDriver->GetPosition() + wxPoint(2, 2));
    EXPECT_EQ(wxWindow::FindFocus(), p.button);
}

test::sAccessibleFacts FactsOf(wxWindow* window)
{
    return test::ReadAccessibleFacts(static_cast<HWND>(window->GetHWND()));
}

// How many events of a kind concern a window.
int Count(const std::vector<std::pair<std::string, HWND>>& events, const char* name, wxWindow* window)
{
    return static_cast<int>(
        std::count(events.begin(), events.end(),
                   std::make_pair(std::string(name), static_cast<HWND>(window->GetHWND()))));
}

// What a screen reader reads of each part when the window opens. The
// descriptions and the button are the system's own objects (which Wine
// gives as plain clients); the options say which of them are chosen.
TEST_F(Window, ScreenReaderReadsWhatEachPartIs)
{
    const sParts& p = m_parts;
    const std::string scope =
        "Requires admin rights during initial installation as well as installation of updates.";
    const std::string driver =
        "Requires admin rights. Only necessary if the PC is not connected to the internet "
        "when the VELK-360 USB port is connected for the first time; otherwise the driver "
        "will be installed automatically.";
    const struct
    {
        const char* name;
        wxWindow* part;
        test::sAccessibleFacts facts;
    } cases[] = {
        {"title", p.title, {"text", facts::kTitle, "readonly", "", ""}},
        {"desktop icon",
         p.desktopIcon,
         {"check box", "Create desktop icon", "checked focusable", "", "Uncheck"}},
        {"current user",
         p.currentUser,
         {"radio button", "Install for current user only", "checked focusable", "", "Check"}},
        {"all users", p.allUsers, {"radio button", "Install for all users", "focusable", scope, "Check"}},
        {"driver", p.usbDriver, {"check box", "Install FTDI USB driver", "focusable", driver, "Check"}},
        {"mark, meaning nothing yet", p.mark, {"text", "", "readonly", "", ""}},
        {"status, a blank", p.status, {"text", "", "readonly", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FactsOf(c.part), c.facts);
    }
    EXPECT_EQ(FactsOf(p.button),
              (test::sAccessibleFacts{"push button", "Install", "focused default focusable", "", "Press"}));
}

TEST_F(Window, DescriptionClickTogglesItsOption)
{
    const sParts& p = m_parts;
    test::ReleaseLeftButton(p.scopeText);
    EXPECT_TRUE(p.allUsers->GetValue());
    EXPECT_FALSE(p.currentUser->GetValue());
    test::ReleaseLeftButton(p.scopeText); // a selected radio stays selected
    EXPECT_TRUE(p.allUsers->GetValue());
    test::ReleaseLeftButton(p.driverText);
    EXPECT_TRUE(p.usbDriver->GetValue());
    test::ReleaseLeftButton(p.driverText);
    EXPECT_FALSE(p.usbDriver->GetValue());
}

TEST_F(Window, InstallsForTheCurrentUserThenOffersExit)
{
    const sParts& p = m_parts;
    const wxSize markSize = p.mark->GetMinSize();
    test::cWinEventLog log;
    log.Take(); // what the making of the window raised
    Press(p.button);
    // Installing: everything locked, and the window refuses to close.
    EXPECT_EQ(p.status->GetLabel(), "Installing...");
    EXPECT_EQ(FactsOf(p.status).name, "Installing...");
    for (cCheckbox* option : {p.desktopIcon, p.currentUser, p.allUsers, p.usbDriver})
        EXPECT_EQ(FactsOf(option).state.rfind("unavailable", 0), 0u) << option->GetLabel().utf8_string();
    EXPECT_FALSE(p.button->IsEnabled());
    EXPECT_FALSE(p.desktopIcon->IsEnabled());
    EXPECT_FALSE(p.currentUser->IsEnabled());
    EXPECT_FALSE(p.allUsers->IsEnabled());
    EXPECT_FALSE(p.usbDriver->IsEnabled());
    EXPECT_FALSE(p.scopeText->IsEnabled());
    EXPECT_TRUE(CloseButtonGreyed(m_frame));
    EXPECT_TRUE(m_frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
    // A window closed while its worker runs would be used after its end.
    ASSERT_FALSE(m_frame->Close(false)) << "the window let itself be closed while installing";
    ASSERT_NE(m_frame, nullptr);

    bool finished = false;
    const std::string output = OutputOf([&] { finished = Finished(); });
    ASSERT_TRUE(finished);
    EXPECT_EQ(p.status->GetLabel(), "Installation complete.");
    EXPECT_EQ(p.mark->GetLabel(), wxString(L"\u2713"));
    // A screen reader heard of each change: the options locked, the status
    // twice, what the mark means and the button's new label.
    const auto events = log.Take();
    EXPECT_EQ(FactsOf(p.status),
              (test::sAccessibleFacts{"text", "Installation complete.", "readonly", "", ""}));
    EXPECT_EQ(FactsOf(p.mark), (test::sAccessibleFacts{"text", "Succeeded", "readonly", "", ""}));
    EXPECT_EQ(FactsOf(p.button).name, "Exit");
    for (cCheckbox* option : {p.desktopIcon, p.currentUser, p.allUsers, p.usbDriver})
        EXPECT_EQ(Count(events, "statechange", option), 1) << option->GetLabel().utf8_string();
    EXPECT_EQ(Count(events, "namechange", p.status), 2);
    EXPECT_EQ(Count(events, "namechange", p.mark), 1);
    EXPECT_EQ(Count(events, "namechange", p.button), 1);
    EXPECT_EQ(p.mark->GetForegroundColour(), wxColour(0, 144, 32));
    EXPECT_EQ(p.mark->GetMinSize(), markSize);
    EXPECT_TRUE(m_frame->GetCursor().IsSameAs(*wxSTANDARD_CURSOR));
    EXPECT_TRUE(p.button->IsEnabled());
    EXPECT_FALSE(CloseButtonGreyed(m_frame));
    EXPECT_FALSE(p.desktopIcon->IsEnabled());
    EXPECT_FALSE(p.allUsers->IsEnabled());
    EXPECT_EQ(output, "");
    const auto paths = test::InstallPaths(false);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);

    Press(p.button); // "Exit"
    test::PumpUntil([this] { return m_frame == nullptr; }, 5000);
    EXPECT_EQ(m_frame, nullptr);
}

TEST_F(Window, FailureShowsXAndWritesTheTextAsOneLine)
{
    const sParts& p = m_parts;
    faults::Set("CoCreateInstance");
    Press(p.button);
    bool finished = false;
    const std::string output = OutputOf([&] { finished = Finished(); });
    ASSERT_TRUE(finished);
    EXPECT_EQ(output, "Unable to create link\n");
    EXPECT_EQ(p.status->GetLabel(), "Installation failed.");
    EXPECT_EQ(p.mark->GetLabel(), "X");
    EXPECT_EQ(FactsOf(p.mark).name, "Failed");
    EXPECT_EQ(FactsOf(p.status).name, "Installation failed.");
    EXPECT_EQ(p.mark->GetForegroundColour(), wxColour(160, 0, 0));
    EXPECT_FALSE(CloseButtonGreyed(m_frame));
    EXPECT_FALSE(p.usbDriver->IsEnabled());
    // The close button ends the program after a failure too.
    EXPECT_TRUE(m_frame->Close(false));
    test::PumpUntil([this] { return m_frame == nullptr; }, 5000);
    EXPECT_EQ(m_frame, nullptr);
}

// How large the window is inside and where each child is ("x,y"); a text
// that is given another label takes the size of its new words.
std::vector<std::string> Layout(wxWindow* frame)
{
    const wxSize client = frame->GetClientSize();
    std::vector<std::string> places{"client " + std::to_string(client.x) + "x" + std::to_string(client.y)};
    for (wxWindow* child : frame->GetChildren())
    {
        const wxPoint at = child->GetPosition();
        places.push_back(std::to_string(at.x) + "," + std::to_string(at.y));
    }
    return places;
}

// The reason of a failure shows below the status row; before the result, and
// after a success or a failure without one, the window is laid out as ever.
TEST_F(Window, FailureReasonShowsBelowTheStatusRowAndTheWindowGrows)
{
    const std::string reason = "Windows could not make the shortcut in the Start menu. Close the programs "
                               "that may use it, then start the installer again.";
    const struct
    {
        const char* name;
        const char* error;
        std::string reason;
        bool shows;
    } cases[] = {
        {"success", "", reason, false},
        {"failure without a reason", "Unable to create link", "", false},
        {"failure with a reason", "Unable to create link", reason, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* frame = new cFrame();
        frame->Show();
        const sParts p = PartsOf(frame);
        EXPECT_FALSE(p.reason->IsShown());
        const std::vector<std::string> before = Layout(frame);
        const wxSize client = frame->GetClientSize();
        test::cWinEventLog log;
        OutputOf([&] { frame->ShowResult(c.error, c.reason); });
        const auto events = log.Take();
        std::vector<std::string> after = Layout(frame);
        EXPECT_EQ(p.reason->IsShown(), c.shows);
        EXPECT_EQ(FactsOf(p.status).description, c.shows ? reason : "");
        EXPECT_EQ(Count(events, "descriptionchange", p.status), c.shows ? 1 : 0);
        if (!c.shows)
        {
            EXPECT_EQ(after, before);
            frame->Destroy();
            continue;
        }
        wxString shown = p.reason->GetLabelText();
        shown.Replace("\n", " ");
        EXPECT_EQ(shown.utf8_string(), reason);
        EXPECT_EQ(p.reason->GetFont(), p.driverText->GetFont());
        // Below the status row, its left edge at the status text's, no wider
        // than the row; the last gap of the layout unit below it.
        const wxRect text = p.reason->GetRect();
        EXPECT_EQ(text.x, p.status->GetPosition().x);
        EXPECT_EQ(text.y, p.button->GetRect().GetBottom() + 1);
        EXPECT_LE(text.GetRight(), p.button->GetRect().GetRight());
        EXPECT_GT(text.height, p.reason->GetCharHeight()) << "one line: not wrapped to the row";
        const wxSize grown(client.x, text.GetBottom() + 1 + 25);
        EXPECT_EQ(frame->GetClientSize(), grown);
        // Everything else stays where it was, and the window keeps its new size.
        after.erase(after.begin());
        after.pop_back();
        EXPECT_EQ(after, std::vector<std::string>(before.begin() + 1, before.end() - 1));
        frame->SetClientSize(client);
        EXPECT_EQ(frame->GetClientSize(), grown);
        EXPECT_EQ(FactsOf(p.reason).name, p.reason->GetLabel().utf8_string());
        frame->Destroy();
    }
    test::Pump(50);
}

// An enlarged window keeps its size when the reason needs less.
TEST_F(Window, FailureReasonNeverShrinksTheWindow)
{
    const wxSize large = m_frame->GetClientSize() + wxSize(100, 200);
    m_frame->SetClientSize(large);
    OutputOf([&] { m_frame->ShowResult("Unable to create link", "Close the programs that may use it."); });
    EXPECT_TRUE(m_parts.reason->IsShown());
    EXPECT_EQ(m_frame->GetClientSize(), large);
}

// Whatever presses the button, as it arrives: a person's click and Space as
// the system's button receives them, Enter (pressed, or held down so that it
// repeats), BM_CLICK posted to the button and WM_COMMAND sent to the window by
// any program, a screen reader's default action.
enum class eInput
{
    kClick,
    kSpace,
    kEnter,
    kEnterHeld,
    kBmClick,
    kWmCommand,
    kDefaultAction
};

// Gives `input`, where a key goes to `focus`.
void Give(wxWindow* frame, wxButton* button, wxWindow* focus, eInput input)
{
    const HWND hwnd = static_cast<HWND>(button->GetHandle());
    switch (input)
    {
    case eInput::kClick:
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        break;
    case eInput::kSpace:
        SendMessageW(hwnd, WM_KEYDOWN, VK_SPACE, 0x00390001);
        SendMessageW(hwnd, WM_KEYUP, VK_SPACE, 0xC0390001);
        break;
    case eInput::kEnter:
        test::PressKey(focus, WXK_RETURN);
        break;
    case eInput::kEnterHeld:
        test::PressKey(focus, WXK_RETURN, wxMOD_NONE, true);
        break;
    case eInput::kBmClick:
        PostMessageW(hwnd, BM_CLICK, 0, 0);
        break;
    case eInput::kWmCommand:
        SendMessageW(static_cast<HWND>(frame->GetHandle()), WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(button->GetId()), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        break;
    case eInput::kDefaultAction:
        test::DoAccessibleDefaultAction(hwnd);
        break;
    }
    test::Pump(100);
}

// The window's state alone decides what a press does, whatever presses it:
// ready, it installs; installing, nothing (at most one installation per
// window, though the system's button clicks while locked); done, it closes.
// Enter held down never presses: the press that installed does not press
// "Exit" the instant it shows. An installation that starts here is refused
// its thread (StartThread), and one that runs waits for the installation
// lock, which the test holds.
TEST_F(Window, TheStateAloneDecidesWhatAPressDoes)
{
    enum class eState
    {
        kReady,
        kInstalling,
        kDone
    };
    enum class eEffect
    {
        kNothing,
        kInstalls,
        kCloses
    };
    const struct
    {
        eState state;
        eInput input;
        eEffect effect;
    } cases[] = {
        {eState::kReady, eInput::kClick, eEffect::kInstalls},
        {eState::kReady, eInput::kSpace, eEffect::kInstalls},
        {eState::kReady, eInput::kEnter, eEffect::kInstalls},
        {eState::kReady, eInput::kEnterHeld, eEffect::kNothing},
        {eState::kReady, eInput::kBmClick, eEffect::kInstalls},
        {eState::kReady, eInput::kWmCommand, eEffect::kInstalls},
        {eState::kReady, eInput::kDefaultAction, eEffect::kInstalls},
        {eState::kInstalling, eInput::kClick, eEffect::kNothing},
        {eState::kInstalling, eInput::kSpace, eEffect::kNothing},
        {eState::kInstalling, eInput::kEnter, eEffect::kNothing},
        {eState::kInstalling, eInput::kEnterHeld, eEffect::kNothing},
        {eState::kInstalling, eInput::kBmClick, eEffect::kNothing},
        {eState::kInstalling, eInput::kWmCommand, eEffect::kNothing},
        {eState::kInstalling, eInput::kDefaultAction, eEffect::kNothing},
        {eState::kDone, eInput::kClick, eEffect::kCloses},
        {eState::kDone, eInput::kSpace, eEffect::kCloses},
        {eState::kDone, eInput::kEnter, eEffect::kCloses},
        {eState::kDone, eInput::kEnterHeld, eEffect::kNothing},
        {eState::kDone, eInput::kBmClick, eEffect::kCloses},
        {eState::kDone, eInput::kWmCommand, eEffect::kCloses},
        {eState::kDone, eInput::kDefaultAction, eEffect::kCloses},
    };
    delete m_frame;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("state " + std::to_string(static_cast<int>(c.state)) + ", input " +
                     std::to_string(static_cast<int>(c.input)));
        faults::Reset();
        bool destroyed = false;
        // Not shown: the state, not the screen, decides, and a window that
        // hides again waits for a window manager, which Xvfb has none of.
        auto* frame = new cFrame();
        frame->Bind(wxEVT_DESTROY,
                    [&destroyed, frame](wxWindowDestroyEvent& event)
                    {
                        destroyed = destroyed || event.GetEventObject() == frame;
                        event.Skip();
                    });
        const sParts p = PartsOf(frame);
        std::optional<cHandle> lock;
        std::string output;
        if (c.state == eState::kInstalling)
        {
            lock.emplace(CreateMutexW(nullptr, TRUE, cInstallationLock::kName));
            faults::Set("WriteFile");
            Press(p.button);
        }
        else
        {
            faults::Set("StartThread");
            if (c.state == eState::kDone)
                output = OutputOf([&] { Press(p.button); });
        }
        ASSERT_EQ(p.status->GetLabel(), c.state == eState::kReady        ? " "
                                        : c.state == eState::kInstalling ? "Installing..."
                                                                         : "Installation failed.");
        const int started = faults::ThreadStarts();
        // Keys go where the focus is in that state (a window that is not
        // shown has no focus of its own).
        wxWindow* focus = c.state == eState::kInstalling ? static_cast<wxWindow*>(p.status) : p.button;
        output += OutputOf([&] { Give(frame, p.button, focus, c.input); });
        if (c.effect != eEffect::kCloses)
            test::Pump(200);
        else
            test::PumpUntil([&] { return destroyed; }, 5000);
        EXPECT_EQ(faults::ThreadStarts() - started, c.effect == eEffect::kInstalls ? 1 : 0);
        EXPECT_EQ(destroyed, c.effect == eEffect::kCloses);
        if (destroyed)
            continue;
        if (c.state == eState::kInstalling)
        {
            EXPECT_EQ(p.status->GetLabel(), "Installing...");
            ReleaseMutex(lock->Get());
            lock.reset();
            output +=
                OutputOf([&] { test::PumpUntil([&] { return p.button->GetLabel() == "Exit"; }, 60000); });
        }
        // One installation, one result: at most one failure line.
        EXPECT_LE(std::count(output.begin(), output.end(), '\n'), 1) << output;
        frame->Destroy();
        test::PumpUntil([&] { return destroyed; }, 5000);
    }
    m_frame = nullptr;
}

// While installing the focus rests on the status, which says "Installing...";
// when the result shows it is on the button again. A screen reader hears of
// each move (Wine raises the event only for a focus that moves from a window
// to another), and the button tells it the result and the reason.
TEST_F(Window, TheOutcomeIsHeardWhereTheFocusIs)
{
    const struct
    {
        const char* name;
        const char* fault;
        const char* result;
    } cases[] = {
        {"a success", "", "Installation complete."},
        {"a failure", "CoCreateInstance", "Installation failed."},
    };
    delete m_frame;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        faults::Set(c.fault);
        m_frame = new cFrame();
        m_frame->Show();
        const sParts p = PartsOf(m_frame);
        test::cWinEventLog log;
        log.Take();
        // Installing until the lock, which the test holds, is let go.
        cHandle lock(CreateMutexW(nullptr, TRUE, cInstallationLock::kName));
        Press(p.button);
        const auto installing = log.Take();
        EXPECT_EQ(wxWindow::FindFocus(), p.status);
        EXPECT_EQ(FactsOf(p.status),
                  (test::sAccessibleFacts{"text", "Installing...", "focused readonly", "", ""}));
        EXPECT_EQ(Count(installing, "focus", p.status), 1);
        ReleaseMutex(lock.Get());
        lock.Close();
        OutputOf([&] { test::PumpUntil([&] { return p.button->GetLabel() == "Exit"; }, 60000); });
        const auto done = log.Take();
        EXPECT_EQ(wxWindow::FindFocus(), p.button);
        EXPECT_EQ(Count(done, "focus", p.button), 1);
        const std::string reason = FactsOf(p.status).description;
        EXPECT_EQ(reason.empty(), *c.fault == '\0');
        const std::string heard = reason.empty() ? c.result : std::string(c.result) + " " + reason;
        EXPECT_EQ(FactsOf(p.button), (test::sAccessibleFacts{"push button", "Exit",
                                                             "focused default focusable", heard, "Press"}));
        EXPECT_EQ(Count(done, "descriptionchange", p.button), 1);
        delete m_frame;
        m_frame = nullptr;
        faults::Clear();
    }
}

// A thread that cannot start still leaves a window that can be left.
TEST_F(Window, ThreadThatCannotStartEndsInExit)
{
    const sParts& p = m_parts;
    faults::Set("StartThread");
    const std::string output = OutputOf([&] { Press(p.button); });
    EXPECT_EQ(p.status->GetLabel(), "Installation failed.");
    EXPECT_EQ(p.mark->GetLabel(), "X");
    EXPECT_EQ(p.button->GetLabel(), "Exit");
    EXPECT_TRUE(p.button->IsEnabled());
    EXPECT_FALSE(CloseButtonGreyed(m_frame));
    EXPECT_EQ(output, "Unable to start installation\n");
    EXPECT_TRUE(m_frame->Close(false));
}

// Closing by force while the worker waits for the elevated process: the
// worker finishes later without reaching the destroyed window.
TEST_F(Window, ForcedCloseWhileInstallingIsSafe)
{
    const test::cElevatedChild child(0, true);
    faults::Set("+threads");

    test::ReleaseLeftButton(m_parts.allUsers);
    Press(m_parts.button);
    ASSERT_TRUE(test::PumpUntil([&] { return child.Started(); }, 60000));
    EXPECT_TRUE(m_frame->Close(true));
    test::PumpUntil([this] { return m_frame == nullptr; }, 5000);
    ASSERT_EQ(m_frame, nullptr);

    child.Release();
    ASSERT_TRUE(faults::WaitForLastThread(60000)) << "the worker did not end";
    EXPECT_FALSE(wxTheApp->HasPendingEvents()) << "the worker queued its event for the destroyed window";
}
// The window laid out at the resolution that the test program runs at: the
// suite runs at 96 and 120 dpi on a screen of 1366x768, at 144 dpi on one of
// 1920x1080 and at 192 dpi on one of 2560x1440 (tests/CMakeLists.txt).
class WindowLayout : public testing::Test
{
protected:
    void SetUp() override { faults::Reset(); }
    void TearDown() override { faults::Reset(); }
};

// Lines as a font of 10 pixels a character measures them.
int TenEach(const wxString& line)
{
    return static_cast<int>(line.length()) * 10;
}

TEST_F(WindowLayout, LongTextsBreakWhereTheirLinesAreFull)
{
    const struct
    {
        const char* name;
        std::wstring text;
        int width;
        std::wstring wrapped;
    } cases[] = {
        {"short enough", L"Close it.", 100, L"Close it."},
        {"at blanks", L"Close it, then start again.", 100, L"Close it,\nthen start\nagain."},
        {"its own line breaks", L"One.\nTwo three.", 100, L"One.\nTwo three."},
        {"a path after a backslash", L"See C:\\Users\\Someone\\Programs now.", 130,
         L"See\nC:\\Users\\\nSomeone\\\nPrograms now."},
        {"a path whose last backslash comes early, where the line is full", L"C:\\abcdefghijklmnop", 100,
         L"C:\\abcdefg\nhijklmnop"},
        {"a word without a backslash, where the line is full", L"abcdefghijklmnopqrstuvwxy", 100,
         L"abcdefghij\nklmnopqrst\nuvwxy"},
        {"a surrogate pair kept whole", L"abcdefghi\U0001F600jk", 100, L"abcdefghi\n\U0001F600jk"},
        {"at least one character on a line", L"abc", 5, L"a\nb\nc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrappedText(c.text, c.width, TenEach).ToStdWstring(), c.wrapped);
    }
}

// The words of a failure as a person reads them, each with a long name that
// holds no blank (a deep path, a program's long name): every one wraps
// within the window as it was laid out, which keeps its width and grows
// downwards only; nothing is lost but blanks where lines break.
TEST_F(WindowLayout, EveryLongReasonWrapsWithinTheWindowAsLaidOut)
{
    using failure::eOperation;
    std::wstring deep = L"C:\\Users\\" + std::wstring(40, L'u') + L"\\AppData\\Local\\Programs";
    for (int i = 0; i < 5; ++i)
        deep += L"\\folder-" + std::wstring(20, static_cast<wchar_t>(L'a' + i));
    const std::wstring program = deep + L"\\VELK-360\\VELK-360.exe";
    using failure::eFailure;
    // For all users, from the window: the scope whose words are the longest.
    const failure::sScope scope{true, false};
    const auto cause = [&](eOperation operation, const std::wstring& object, failure::sSystemCode code)
    {
        failure::sCause made(operation, object, code);
        made.scope = scope;
        return made;
    };
    failure::sCause held = cause(eOperation::kRename, program, failure::Win32(ERROR_SHARING_VIOLATION));
    held.use = failure::eUse::kOpen;
    held.holder = {L"AVeryLongProgramFileNameWithoutAnyBlankInIt.exe",
                   L"AVeryLongProgramNameWithoutAnyBlankInItThatGoesOnAndOnAndOn"};
    const failure::cFailure failures[] = {
        failure::cFailure(eFailure::kWriteTargetFailed,
                          cause(eOperation::kRename, program, failure::Win32(ERROR_ACCESS_DENIED))),
        failure::cFailure(eFailure::kCreateFolderFailed,
                          cause(eOperation::kOpen, deep, failure::Win32(ERROR_DIRECTORY))),
        failure::cFailure(eFailure::kWriteTargetFailed,
                          cause(eOperation::kWrite, program, failure::Win32(ERROR_DISK_FULL))),
        failure::cFailure(eFailure::kWriteTargetFailed, held),
        failure::cFailure(eFailure::kCreateFolderFailed,
                          cause(eOperation::kCheck, deep, failure::Win32(ERROR_ACCESS_DENIED))),
        failure::cFailure(eFailure::kWriteTargetFailed, cause(eOperation::kWrite, std::wstring(5000, L'x'),
                                                              failure::Win32(ERROR_GEN_FAILURE))),
        failure::cFailure(eFailure::kProcessFailed,
                          cause(eOperation::kElevate, program, {failure::eCode::kExitCode, 0})),
    };
    const int screen = wxDisplay(0u).GetGeometry().width;
    for (const failure::cFailure& failed : failures)
    {
        const wxString reason = failure::WordsFor(failed);
        SCOPED_TRACE(reason.utf8_string());
        ASSERT_FALSE(reason.empty());
        // Laid out as shown, without the wait of a window that hides again.
        auto* frame = new cFrame();
        const sParts p = PartsOf(frame);
        const wxSize client = frame->GetClientSize();
        const wxRect window = frame->GetRect();
        OutputOf([&] { frame->ShowResult(failure::TextOf(failed.Id()), reason); });
        EXPECT_EQ(frame->GetClientSize().x, client.x);
        EXPECT_GT(frame->GetClientSize().y, client.y);
        EXPECT_EQ(frame->GetPosition(), window.GetPosition());
        EXPECT_LE(window.GetRight(), screen);
        const wxRect text = p.reason->GetRect();
        EXPECT_EQ(text.x, p.status->GetPosition().x);
        EXPECT_LE(text.GetRight(), p.button->GetRect().GetRight());
        EXPECT_LE(text.GetBottom(), frame->GetClientSize().y);
        // Room for every line: none of it cut.
        EXPECT_GE(text.width, p.reason->GetBestSize().x);
        EXPECT_GE(text.height, p.reason->GetBestSize().y);
        wxString shown = p.reason->GetLabelText();
        wxString all = reason;
        for (wxString* words : {&shown, &all})
        {
            words->Replace("\n", "");
            words->Replace(" ", "");
        }
        EXPECT_EQ(shown, all);
        frame->Destroy();
    }
    test::Pump(50);
}
} // namespace
