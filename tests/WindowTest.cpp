// The installer window in this process: its layout, its states and its
// handlers, driven through the events a person's actions send.
#include "Facts.h"
#include "app/outcome/FailureWords.h"
#include "app/window/WindowColours.h"
#include "app/window/WrappedText.h"
#include "app/window/cFrame.h"
#include "controls/access/FocusCues.h"
#include "controls/text/cStaticText.h"
#include "install/failure/FailureTexts.h"
#include "install/plan/cInstallationLock.h"
#include "install/thread/cInstallationThread.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "support/AccessibleFacts.h"
#include "support/EventPump.h"
#include "support/Faults.h"
#include "support/Pixels.h"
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
        return test::PumpUntil([this] { return m_parts.button->GetLabelText() == "Exit"; }, 120000);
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
    EXPECT_EQ(p.button->GetLabelText(), "Install");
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

// Whether a window shows its focus cues and its access keys, as its controls
// answer WM_QUERYUISTATE.
std::vector<std::string> CuesOf(wxWindow* control)
{
    const LRESULT state = SendMessageW(static_cast<HWND>(control->GetHWND()), WM_QUERYUISTATE, 0, 0);
    std::vector<std::string> cues;
    if ((state & UISF_HIDEFOCUS) == 0)
        cues.push_back("focus cues");
    if ((state & UISF_HIDEACCEL) == 0)
        cues.push_back("access keys");
    return cues;
}

// The window in one of its states, for the rows of keys: ready as it opens,
// installing (for all users, with an elevated copy that waits), or done. One
// window serves the rows of its state until one closes it, each row starting
// from the window as it reached its state.
class cWindowInState
{
public:
    enum eState
    {
        kReady,
        kInstalling,
        kDone
    };

    explicit cWindowInState(eState state)
        : m_state(state), m_frame(new cFrame()), m_child(0, state == kInstalling)
    {
        m_frame->Show();
        m_parts = PartsOf(m_frame);
        if (state != kReady)
        {
            test::ReleaseLeftButton(m_parts.allUsers);
            Press(m_parts.button);
            EXPECT_TRUE(test::PumpUntil([&] { return m_child.Started(); }, 60000));
        }
        if (state == kDone)
        {
            EXPECT_TRUE(test::PumpUntil([&] { return m_parts.button->GetLabelText() == "Exit"; }, 60000));
        }
        m_reached = Values();
        // Counted and taken, so that a press starts nothing and closes nothing.
        m_parts.button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++m_presses; });
        m_frame->Bind(wxEVT_CLOSE_WINDOW,
                      [this](wxCloseEvent& event)
                      {
                          ++m_closeRequests;
                          event.Skip();
                      });
    }
    ~cWindowInState()
    {
        m_child.Release();
        if (!Closes())
        {
            test::PumpUntil([this] { return m_parts.button->IsEnabled(); }, 60000);
            m_frame->Destroy();
        }
        test::Pump(50);
    }

    eState State() const { return m_state; }
    bool Closes() const { return wxTheApp->IsScheduledForDestruction(m_frame); }
    const sParts& Parts() const { return m_parts; }
    // Back to the options that it reached its state with, its cues hidden
    // again as in a window opened with the mouse, nothing counted.
    void Reset()
    {
        const sParts& p = m_parts;
        cCheckbox* options[] = {p.desktopIcon, p.currentUser, p.allUsers, p.usbDriver};
        for (size_t i = 0; i < 4; ++i)
            options[i]->SetValue(m_reached[i]);
        for (wxWindow* child : m_frame->GetChildren())
            SendMessageW(static_cast<HWND>(child->GetHWND()), WM_UPDATEUISTATE,
                         MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        m_presses = 0;
        m_closeRequests = 0;
    }
    // What happened since the row began: the options whose value changed,
    // presses of the button, a close request and how it was answered, the
    // control that the focus moved to and the cues it shows.
    std::vector<std::string> Effect(const std::vector<bool>& before, wxWindow* focusBefore) const
    {
        const sParts& p = m_parts;
        const std::pair<cCheckbox*, const char*> options[] = {{p.desktopIcon, "desktop icon"},
                                                              {p.currentUser, "current user"},
                                                              {p.allUsers, "all users"},
                                                              {p.usbDriver, "driver"}};
        std::vector<std::string> effect;
        for (size_t i = 0; i < 4; ++i)
            if (options[i].first->GetValue() != before[i])
                effect.push_back(std::string(options[i].second) + " changed");
        if (m_presses > 0)
            effect.push_back("pressed " + std::to_string(m_presses));
        if (m_closeRequests > 0)
            effect.push_back(Closes() ? "closes" : "close refused");
        wxWindow* focus = wxWindow::FindFocus();
        if (focus != focusBefore)
            for (const auto& option : options)
                if (focus == option.first)
                    effect.push_back(std::string("focus on ") + option.second);
        for (const std::string& cue : CuesOf(p.desktopIcon))
            effect.push_back(cue);
        return effect;
    }
    std::vector<bool> Values() const
    {
        const sParts& p = m_parts;
        return {p.desktopIcon->GetValue(), p.currentUser->GetValue(), p.allUsers->GetValue(),
                p.usbDriver->GetValue()};
    }

private:
    eState m_state;
    cFrame* m_frame;
    sParts m_parts;
    test::cElevatedChild m_child;
    std::vector<bool> m_reached;
    int m_presses = 0;
    int m_closeRequests = 0;
};

// The keys of Windows' dialogs, in each state of the window. Alt with an
// option's access key, or the key alone (nothing in the window takes typed
// text), acts as a click on the option: it takes the focus and changes. The
// button's key presses the button. A locked control's key, a letter that no
// label marks and any letter with Ctrl do nothing. Escape asks the window to
// close, which it refuses while installing. Alt shows the focus cues and
// the access keys; a key that acts shows the focus cues. Space acts on an
// option when it is released, once however long it is held.
TEST_F(Window, KeysActAsInWindowsDialogs)
{
    using eState = cWindowInState::eState;
    const auto ready = eState::kReady;
    const auto installing = eState::kInstalling;
    const auto done = eState::kDone;
    const int none = wxMOD_NONE;
    const int alt = wxMOD_ALT;
    const std::string focusCues = "focus cues";
    const std::string keys = "access keys";
    const int kNoKey = 0; // Alt alone
    enum eFocus
    {
        kButton,
        kDesktopIcon
    };
    const struct
    {
        const char* name;
        int key;
        int modifiers;
        eState state;
        eFocus focus;
        bool held; // auto-repeated before it is released
        std::vector<std::string> effect;
    } cases[] = {
        {"Alt+D",
         'D',
         alt,
         ready,
         kButton,
         false,
         {"desktop icon changed", "focus on desktop icon", focusCues, keys}},
        {"Alt+C, already selected",
         'C',
         alt,
         ready,
         kButton,
         false,
         {"focus on current user", focusCues, keys}},
        {"Alt+A",
         'A',
         alt,
         ready,
         kButton,
         false,
         {"current user changed", "all users changed", "focus on all users", focusCues, keys}},
        {"Alt+U", 'U', alt, ready, kButton, false, {"driver changed", "focus on driver", focusCues, keys}},
        {"Alt+I", 'I', alt, ready, kDesktopIcon, false, {"pressed 1", focusCues, keys}},
        {"Alt+Shift+U",
         'U',
         alt | wxMOD_SHIFT,
         ready,
         kButton,
         false,
         {"driver changed", "focus on driver", focusCues, keys}},
        {"D alone",
         'D',
         none,
         ready,
         kButton,
         false,
         {"desktop icon changed", "focus on desktop icon", focusCues}},
        {"I alone", 'I', none, ready, kButton, false, {"pressed 1", focusCues}},
        {"Ctrl+D", 'D', wxMOD_CONTROL, ready, kButton, false, {}},
        {"Ctrl+Alt+D, a character of AltGr",
         'D',
         wxMOD_CONTROL | alt,
         ready,
         kButton,
         false,
         {focusCues, keys}},
        {"Alt with a letter no label marks", 'Q', alt, ready, kButton, false, {focusCues, keys}},
        {"Alt+X, before there is an Exit", 'X', alt, ready, kButton, false, {focusCues, keys}},
        {"Alt alone", kNoKey, alt, ready, kButton, false, {focusCues, keys}},
        {"Escape with Ctrl", WXK_ESCAPE, wxMOD_CONTROL, ready, kButton, false, {}},
        {"Space on an option",
         WXK_SPACE,
         none,
         ready,
         kDesktopIcon,
         false,
         {"desktop icon changed", focusCues}},
        {"Space held on an option",
         WXK_SPACE,
         none,
         ready,
         kDesktopIcon,
         true,
         {"desktop icon changed", focusCues}},
        {"Escape", WXK_ESCAPE, none, ready, kButton, false, {"closes"}},
        {"Escape on an option", WXK_ESCAPE, none, ready, kDesktopIcon, false, {"closes"}},
        {"Alt+D while installing", 'D', alt, installing, kButton, false, {focusCues, keys}},
        {"Alt+I while installing", 'I', alt, installing, kButton, false, {focusCues, keys}},
        {"Escape while installing", WXK_ESCAPE, none, installing, kButton, false, {"close refused"}},
        {"Alt+X when done", 'X', alt, done, kButton, false, {"pressed 1", focusCues, keys}},
        {"X alone when done", 'X', none, done, kButton, false, {"pressed 1", focusCues}},
        {"Alt+I when done", 'I', alt, done, kButton, false, {focusCues, keys}},
        {"Alt+U when done, the option locked", 'U', alt, done, kButton, false, {focusCues, keys}},
        {"Escape when done", WXK_ESCAPE, none, done, kButton, false, {"closes"}},
    };
    std::unique_ptr<cWindowInState> shared;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (shared == nullptr || shared->State() != c.state || shared->Closes())
        {
            shared.reset();
            shared = std::make_unique<cWindowInState>(c.state);
        }
        cWindowInState& window = *shared;
        window.Reset();
        const sParts& p = window.Parts();
        wxWindow* focus = c.focus == kButton ? static_cast<wxWindow*>(p.button) : p.desktopIcon;
        focus->SetFocus();
        const std::vector<bool> before = window.Values();
        wxWindow* focusBefore = wxWindow::FindFocus();
        // As a person presses it: Alt first, then the key, and up in turn.
        wxWindow* target = focusBefore != nullptr ? focusBefore : p.button->GetParent();
        if ((c.modifiers & alt) != 0)
            test::KeyDown(target, WXK_ALT, alt);
        if (c.held)
        {
            for (bool repeated : {false, true, true, true})
            {
                test::KeyDown(target, c.key, c.modifiers, repeated);
                EXPECT_EQ(window.Values(), before) << "acted before the release";
            }
            test::KeyUp(target, c.key, c.modifiers);
        }
        else if (c.key != kNoKey)
            test::PressKey(target, c.key, c.modifiers);
        wxWindow* now = wxWindow::FindFocus();
        test::KeyUp(now != nullptr ? now : target, WXK_ALT, none);
        EXPECT_EQ(window.Effect(before, focusBefore), c.effect);
    }
}

// Space on the button presses it when it is released, once however long it
// is held, as the system's button does (sent to it as the system sends keys).
TEST_F(Window, SpacePressesTheButtonOnceWhenReleased)
{
    const sParts& p = m_parts;
    int presses = 0;
    p.button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
    const HWND button = static_cast<HWND>(p.button->GetHWND());
    const LPARAM first = 1 | (MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC) << 16);
    const LPARAM repeated = first | (1 << 30);
    const LPARAM released = first | (1 << 30) | (1u << 31);
    p.button->SetFocus();
    SendMessageW(button, WM_KEYDOWN, VK_SPACE, first);
    for (int i = 0; i < 5; ++i)
        SendMessageW(button, WM_KEYDOWN, VK_SPACE, repeated);
    test::Pump(50);
    EXPECT_EQ(presses, 0) << "pressed before the release";
    SendMessageW(button, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(released));
    test::Pump(50);
    EXPECT_EQ(presses, 1);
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

// What a screen reader reads of each part when the window opens: the options
// say which of them are chosen and their access keys; a description is read
// as its option's, and is no more than a text that takes no focus of its
// own; the button is the default push button.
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
         {"check box", "Create desktop icon", "checked focusable", "", "Uncheck", "Alt+D"}},
        {"current user",
         p.currentUser,
         {"radio button", "Install for current user only", "checked focusable", "", "Check", "Alt+C"}},
        {"all users",
         p.allUsers,
         {"radio button", "Install for all users", "focusable", scope, "Check", "Alt+A"}},
        {"scope description",
         p.scopeText,
         {"text", p.scopeText->GetLabel().utf8_string(), "readonly", "", ""}},
        {"driver",
         p.usbDriver,
         {"check box", "Install FTDI USB driver", "focusable", driver, "Check", "Alt+U"}},
        {"driver description",
         p.driverText,
         {"text", p.driverText->GetLabel().utf8_string(), "readonly", "", ""}},
        {"mark, meaning nothing yet", p.mark, {"text", "", "readonly", "", ""}},
        {"status, a blank", p.status, {"text", "", "readonly", "", ""}},
        {"button", p.button, {"push button", "Install", "focused default focusable", "", "Press", "Alt+I"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FactsOf(c.part), c.facts);
    }
}

// A screen reader's default action on the button is a click on it.
TEST_F(Window, ScreenReaderPressesTheButton)
{
    const sParts& p = m_parts;
    int presses = 0;
    p.button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
    EXPECT_EQ(test::DoAccessibleDefaultAction(static_cast<HWND>(p.button->GetHWND())), S_OK);
    test::Pump(100);
    EXPECT_EQ(presses, 1);
    p.button->Disable();
    EXPECT_EQ(test::DoAccessibleDefaultAction(static_cast<HWND>(p.button->GetHWND())), E_FAIL);
    test::Pump(100);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(FactsOf(p.button).state, "unavailable default");
}

// Whether two pictures are the same, pixel for pixel.
bool Same(const wxImage& one, const wxImage& other)
{
    return one.GetSize() == other.GetSize() &&
           std::equal(one.GetData(), one.GetData() + one.GetWidth() * one.GetHeight() * 3, other.GetData());
}

// The system's colours of a scheme while the object lives, as a person sets
// them (SetSysColors, which tells every window).
class cSystemColours
{
public:
    explicit cSystemColours(const std::vector<std::pair<int, COLORREF>>& scheme)
    {
        for (const auto& [element, colour] : scheme)
        {
            m_elements.push_back(element);
            m_saved.push_back(GetSysColor(element));
            m_colours.push_back(colour);
        }
        EXPECT_TRUE(SetSysColors(static_cast<int>(m_elements.size()), m_elements.data(), m_colours.data()));
    }
    ~cSystemColours()
    {
        SetSysColors(static_cast<int>(m_elements.size()), m_elements.data(), m_saved.data());
    }
    cSystemColours(const cSystemColours&) = delete;
    cSystemColours& operator=(const cSystemColours&) = delete;

private:
    std::vector<int> m_elements;
    std::vector<COLORREF> m_saved;
    std::vector<COLORREF> m_colours;
};

// The button of a person who uses the mouse shows no focus rectangle and no
// underlined key, though it has the focus: it looks as it does without the
// focus. The rectangle shows once the keyboard is used, the underline once
// Alt is pressed; the label that the program and a screen reader read stays.
TEST_F(Window, ButtonShowsItsCuesOnlyOnceTheKeyboardIsUsed)
{
    const sParts& p = m_parts;
    const auto shownText = [&]
    {
        wchar_t text[64] = L"";
        GetWindowTextW(static_cast<HWND>(p.button->GetHWND()), text, 64);
        return test::Narrow(text);
    };
    p.desktopIcon->SetFocus();
    const wxImage unfocused = test::Capture(p.button);
    p.button->SetFocus();
    test::ReleaseLeftButton(p.desktopIcon);
    test::ReleaseLeftButton(p.desktopIcon);
    p.button->SetFocus();
    ASSERT_TRUE(p.button->HasFocus());
    EXPECT_TRUE(Same(test::Capture(p.button), unfocused))
        << "the focused button differs for a person who uses the mouse";
    EXPECT_EQ(shownText(), "Install");

    ShowFocusCues(m_frame);
    EXPECT_FALSE(Same(test::Capture(p.button), unfocused)) << "no focus rectangle once the keyboard is used";
    EXPECT_EQ(shownText(), "Install");
    ShowAccessKeys(m_frame);
    EXPECT_EQ(shownText(), "&Install");
    EXPECT_EQ(p.button->GetLabelText(), "Install");
    EXPECT_EQ(FactsOf(p.button).name, "Install");
}

// In Windows' high contrast mode (here a white-on-black scheme) the window
// is drawn in the system's colours, from a change of the setting while it is
// open, and in its own again when the mode ends; without the mode the
// system's colours do not matter to it.
TEST_F(Window, HighContrastTakesTheSystemsColoursAndFollowsChanges)
{
    const sParts& p = m_parts;
    const wxColour black(0, 0, 0), white(255, 255, 255), cyan(0, 255, 255), green(0, 255, 0);
    const cSystemColours scheme({{COLOR_WINDOW, RGB(0, 0, 0)},
                                 {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
                                 {COLOR_HIGHLIGHT, RGB(0, 255, 255)},
                                 {COLOR_GRAYTEXT, RGB(0, 255, 0)}});
    const auto tell = [&](UINT message)
    {
        SendMessageW(static_cast<HWND>(m_frame->GetHWND()), message,
                     message == WM_SETTINGCHANGE ? SPI_SETHIGHCONTRAST : 0, 0);
    };
    const auto inside = [](wxWindow* child) { return child->GetRect(); };
    // The checked desktop icon's square, and the unchecked driver box's frame.
    const auto icon = [](cCheckbox* option)
    { return wxRect(option->GetPosition(), wxSize(option->GetTextOffset(), option->GetSize().y)); };
    const auto label = [](cCheckbox* option)
    {
        return wxRect(option->GetPosition() + wxPoint(option->GetTextOffset(), 0),
                      wxSize(option->GetSize().x - option->GetTextOffset(), option->GetSize().y));
    };

    const struct
    {
        const char* name;
        const char* mode;
        UINT message;
        wxColour background, text, accent;
    } cases[] = {
        {"the window's own, whatever the system's colours", "", WM_SYSCOLORCHANGE, white, black,
         wxColour(0, 144, 31)},
        {"high contrast turned on", "+highcontrast", WM_SETTINGCHANGE, black, white, cyan},
        {"high contrast turned off", "", WM_SYSCOLORCHANGE, white, black, wxColour(0, 144, 31)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        faults::Reset(c.mode);
        tell(c.message);
        const wxImage image = test::Capture(m_frame);
        EXPECT_TRUE(test::Near(image, 2, 2, c.background, 0)) << "the background";
        EXPECT_TRUE(test::Shows(image, inside(p.title), c.text)) << "the title";
        EXPECT_TRUE(test::Shows(image, inside(p.driverText), c.text)) << "a description";
        EXPECT_TRUE(test::Shows(image, label(p.desktopIcon), c.text)) << "an option's label";
        EXPECT_TRUE(test::Shows(image, icon(p.desktopIcon), c.accent)) << "a checked icon";
        EXPECT_TRUE(test::Shows(image, icon(p.usbDriver), c.text)) << "an unchecked icon";
        EXPECT_TRUE(test::Shows(image, inside(p.driverText), c.background)) << "a description's background";
        EXPECT_EQ(p.mark->GetForegroundColour(), c.accent);
    }

    // Locked, the options are in the scheme's grey; the result mark in its highlight.
    faults::Reset("+highcontrast");
    tell(WM_SETTINGCHANGE);
    p.usbDriver->Disable();
    const wxImage locked = test::Capture(m_frame);
    EXPECT_TRUE(test::Shows(locked, label(p.usbDriver), green)) << "a locked option's label";
    EXPECT_TRUE(test::Shows(locked, icon(p.usbDriver), green)) << "a locked option's icon";
    EXPECT_FALSE(test::Shows(locked, label(p.usbDriver), white))
        << "a locked option's label in the text colour";
    OutputOf([&] { m_frame->ShowResult("Unable to create link", "Close the programs that may use it."); });
    EXPECT_EQ(p.mark->GetForegroundColour(), cyan);
    EXPECT_TRUE(test::Shows(test::Capture(m_frame), inside(p.reason), white)) << "the reason";
    faults::Reset();
    tell(WM_SYSCOLORCHANGE);
    EXPECT_EQ(p.mark->GetForegroundColour(), wxColour(160, 0, 0)) << "the failure's own mark again";
}

// Where the system cannot say whether high contrast is on, the window keeps
// its own colours; a highlight that does not stand out from the background
// gives way to the text's colour.
TEST_F(Window, ColoursWhereTheSystemCannotSayOrTheHighlightDoesNotStandOut)
{
    faults::Reset("+highcontrast;GetHighContrast");
    EXPECT_FALSE(WindowColours().highContrast);
    EXPECT_EQ(WindowColours().background, *wxWHITE);
    const cSystemColours scheme({{COLOR_WINDOW, RGB(0, 0, 0)},
                                 {COLOR_WINDOWTEXT, RGB(255, 255, 0)},
                                 {COLOR_HIGHLIGHT, RGB(0, 0, 64)}});
    faults::Reset("+highcontrast");
    const sWindowColours colours = WindowColours();
    EXPECT_TRUE(colours.highContrast);
    EXPECT_EQ(colours.background, *wxBLACK);
    EXPECT_EQ(colours.accent, wxColour(255, 255, 0));
    EXPECT_TRUE(StandsOut(wxColour(255, 255, 0), *wxBLACK));
    EXPECT_FALSE(StandsOut(wxColour(0, 0, 64), *wxBLACK));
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
        test::KeyDown(focus, WXK_RETURN, wxMOD_NONE, true);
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
        // Not shown: the state, not the screen, decides.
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
                OutputOf([&] { test::PumpUntil([&] { return p.button->GetLabelText() == "Exit"; }, 60000); });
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
        OutputOf([&] { test::PumpUntil([&] { return p.button->GetLabelText() == "Exit"; }, 60000); });
        const auto done = log.Take();
        EXPECT_EQ(wxWindow::FindFocus(), p.button);
        EXPECT_EQ(Count(done, "focus", p.button), 1);
        const std::string reason = FactsOf(p.status).description;
        EXPECT_EQ(reason.empty(), *c.fault == '\0');
        const std::string heard = reason.empty() ? c.result : std::string(c.result) + " " + reason;
        EXPECT_EQ(FactsOf(p.button),
                  (test::sAccessibleFacts{"push button", "Exit", "focused default focusable", heard, "Press",
                                          "Alt+X"}));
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
    EXPECT_EQ(p.button->GetLabelText(), "Exit");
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
