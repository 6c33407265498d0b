// The custom-drawn controls: icon documents, geometry, clicks, enabling and
// what they paint, in real windows under Wine.
#include "controls/access/FocusCues.h"
#include "controls/checkbox/cCheckbox.h"
#include "controls/text/cStaticText.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "support/AccessibleFacts.h"
#include "support/EventPump.h"
#include "support/Pixels.h"
#include "support/cWinEventLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The checked box in the accent colour, byte for byte as the system draws it.
const char* const kCheckedAccentBoxSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"24\" viewBox=\"120 -840 720 720\" width=\"24\">"
    "<path fill=\"#00901F\" d=\"m424-424-86-86q-11-11-28-11t-28 11q-11 11-11 28t11 28l114 114q12 12 28 "
    "12t28-12"
    "l226-226q11-11 11-28t-11-28q-11-11-28-11t-28 11L424-424ZM200-120q-33 0-56.5-23.5T120-200v-560q0-33 "
    "23.5-56.5T200-840h560q33 0 56.5 23.5T840-760v560q0 33-23.5 56.5T760-120H200Z\"/></svg>";

// The value of attribute `name` in an SVG text.
std::string Attribute(const std::string& svg, const std::string& name)
{
    // The leading blank makes the whole name match, so that "d" is not found at the end of a
    // longer name such as "id".
    const size_t start = svg.find(" " + name + "=\"");
    // No expected value equals this marker, so a missing attribute fails the comparison instead of
    // passing as an empty one.
    if (start == std::string::npos)
        return "<none>";
    // Skips the blank, the equals sign and the opening quote, three characters beside the name:
    // for "d" found at 50 the value starts at 54.
    const size_t value = start + name.size() + 3;
    return svg.substr(value, svg.find('"', value) - value);
}

TEST(CheckboxIcons, EachStateHasItsShapeAndColour)
{
    // One document is compared whole, which also pins the attributes that the table below leaves
    // out, such as the width and height of 24.
    EXPECT_EQ(cCheckbox::CheckedBoxSvg(wxColour(0, 144, 31)), kCheckedAccentBoxSvg);

    // The rest by their parts; what they look like is the paint test's.
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const struct
    {
        // A pointer to the static builder, so that one loop covers all four shapes.
        std::string (*builder)(const wxColour&);
        wxColour colour;
        const char* fill;
        const char* viewBox;
        const char* pathStart; // the shape's first command
    } cases[] = {
        {&cCheckbox::UncheckedBoxSvg, *wxBLACK, "#000000", "120 -840 720 720", "M200-120q"},
        {&cCheckbox::SelectedRadioSvg, wxColour(0, 144, 31), "#00901F", "0 -960 960 960", "M480-280q"},
        {&cCheckbox::UnselectedRadioSvg, *wxBLACK, "#000000", "0 -960 960 960", "M480-80q"},
        {&cCheckbox::UnselectedRadioSvg, wxColour(171, 205, 239), "#ABCDEF", "0 -960 960 960", "M480-80q"},
        {&cCheckbox::CheckedBoxSvg, wxColour(1, 2, 3), "#010203", "120 -840 720 720", "m424-424-86"},
    };
    // The colours are chosen for their hex form: (1, 2, 3) must keep its leading zeros as #010203,
    // and (171, 205, 239) must give the upper-case letters of #ABCDEF.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fill);
        const std::string svg = c.builder(c.colour);
        EXPECT_EQ(Attribute(svg, "fill"), c.fill);
        EXPECT_EQ(Attribute(svg, "viewBox"), c.viewBox);
        // Searching backwards from position 0 can match only there, so this is a prefix test; a
        // path that merely contains the command fails.
        EXPECT_EQ(Attribute(svg, "d").rfind(c.pathStart, 0), 0u);
    }
    // The system's grey, whatever it is here, as six upper-case hex digits.
    const std::string greyFill = Attribute(cCheckbox::CheckedBoxSvg(grey), "fill");
    EXPECT_EQ(greyFill, grey.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
    // Seven characters are the number sign and six digits, which rules out a short form or one
    // with an alpha part.
    EXPECT_EQ(greyFill.size(), 7u);
}

// Pins the arithmetic with made-up metrics, independent of installed fonts. The band is the ascent
// less both leadings, and the margin a tenth of it for a check box, a fifth for a radio button.
// With ascent 13 and leading 3 the band is 10: a check box gets margin 1, offset 3 - 1 = 2 and
// size 10 + 2 = 12; a radio button gets margin 2, offset 1 and size 14.
TEST(CheckboxGeometry, FollowsTheFontMetrics)
{
    const struct
    {
        const char* name;
        int height, ascent, internalLeading, externalLeading, averageWidth, textWidth, kind;
        // The text offset is the height plus the average width, 16 + 7 = 23 in the first case, and
        // the width adds the text: 23 + 100 = 123.
        int textOffset, iconOffset, iconSize, width;
    } cases[] = {
        {"check box", 16, 13, 3, 0, 7, 100, cCheckbox::kCheckBox, 23, 2, 12, 123},
        {"radio button", 16, 13, 3, 0, 7, 100, cCheckbox::kRadioButton, 23, 1, 14, 123},
        // A glyph band of 15 rounds 1.5 and 3.0 away from zero: margins 2 and 3.
        {"check box, half margin", 20, 18, 2, 1, 8, 50, cCheckbox::kCheckBox, 28, 1, 19, 78},
        {"radio button, band 15", 20, 18, 2, 1, 8, 50, cCheckbox::kRadioButton, 28, 0, 21, 78},
        // Leading 1 below the margin 3 of a band of 30: the formula's offset of
        // -2 would cut the icon's top off, so the offset stays at 0.
        {"leading below the margin", 39, 31, 1, 0, 9, 100, cCheckbox::kCheckBox, 48, 0, 36, 148},
        // A font whose leading swallows its ascent still gets a sane square.
        {"no glyph band", 10, 4, 3, 2, 5, 40, cCheckbox::kCheckBox, 15, 0, 4, 55},
        {"no ascent at all", 10, 0, 3, 2, 5, 40, cCheckbox::kRadioButton, 15, 0, 1, 55},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In the last two cases the leading of 5 exceeds the ascent, so the band is negative. The
        // expected square then has the side of the ascent, 4, and with an ascent of 0 still one
        // pixel, so an icon never gets an empty or negative size.
        const sCheckboxGeometry g = ComputeCheckboxGeometry(
            c.height, c.ascent, c.internalLeading, c.externalLeading, c.averageWidth, c.textWidth, c.kind);
        EXPECT_EQ(g.textOffset, c.textOffset);
        EXPECT_EQ(g.iconOffset, c.iconOffset);
        EXPECT_EQ(g.iconSize, c.iconSize);
        EXPECT_EQ(g.size, wxSize(c.width, c.height));
    }
}

// A shown frame with a large font, so that icons are big enough to look at.
class Controls : public testing::Test
{
protected:
    void SetUp() override
    {
        // The frame owns every control that a test creates with new, which is why the tests delete
        // none of them.
        m_frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(600, 400));
        m_frame->SetBackgroundColour(*wxWHITE);
        m_frame->SetFont(m_frame->GetFont().Scaled(2.5f));
        m_frame->Show();
        // Command events travel up from a control to its parents, so this one handler sees those
        // of all controls. It keeps the sender's id and the new state, 1 for checked and 0 for
        // cleared.
        m_frame->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent& event) {
                          m_events.push_back({event.GetId(), event.GetInt()});
                      });
    }
    void TearDown() override { m_frame->Destroy(); }

    // Creates a control in the accent colour and puts it in a row of its own; a radio button also
    // needs the group it joins.
    cCheckbox* Make(const std::string& label, int kind, cRadioGroup* group = nullptr)
    {
        auto* control = new cCheckbox(m_frame, label, wxColour(0, 144, 31), kind, group);
        // The new control is already among the children, hence the minus one: the first child
        // lands at y 20, the second at 90. Companion texts count as children too and shift later
        // controls down.
        control->Move(20, 20 + 70 * static_cast<int>(m_frame->GetChildren().size() - 1));
        return control;
    }

    // The checkbox events that reached the frame since the last call.
    std::vector<std::pair<int, int>> Events()
    {
        // Lets pending events arrive before the list is taken, so that an empty result means that
        // nothing was sent, not that it was still under way.
        test::Pump(50);
        // Hands the list over and leaves an empty one behind, so each check sees only what its own
        // step caused.
        return std::exchange(m_events, {});
    }

    wxFrame* m_frame = nullptr;
    std::vector<std::pair<int, int>> m_events;
};

// Ties the computed geometry to a real font: the control must be exactly as large as its metrics
// and label demand, with the label ending at the right edge.
TEST_F(Controls, SizeIsLabelWidthPlusHeightPlusAverageWidth)
{
    cCheckbox* box = Make("Install FTDI USB driver", cCheckbox::kCheckBox);
    // A DC of the control itself measures in the control's font, which the sizes below depend on.
    wxClientDC dc(box);
    const wxFontMetrics metrics = dc.GetFontMetrics();
    const int label = dc.GetTextExtent("Install FTDI USB driver").x;
    EXPECT_EQ(box->GetSize(), wxSize(label + metrics.height + metrics.averageWidth, metrics.height));
    EXPECT_EQ(box->GetMinSize(), box->GetSize());
    EXPECT_EQ(box->GetTextOffset(), metrics.height + metrics.averageWidth);
    // A line break is shown as a blank, on the one line.
    cCheckbox* broken = Make("Install FTDI\nUSB driver", cCheckbox::kCheckBox);
    // Equal sizes show both that the break costs no second line and that it is as wide as the
    // blank it is shown as.
    EXPECT_EQ(broken->GetSize(), box->GetSize());
}

TEST_F(Controls, CheckBoxTogglesOnEachRelease)
{
    cCheckbox* box = Make("Create desktop icon", cCheckbox::kCheckBox);
    ASSERT_FALSE(box->GetValue());
    test::ReleaseLeftButton(box);
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{box->GetId(), 1}}));
    test::ReleaseLeftButton(box);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{box->GetId(), 0}}));
    // The value does change here, from false to true, so the empty list below proves that setting
    // it from code stays silent.
    box->SetValue(true); // no notification
    EXPECT_TRUE(Events().empty());
}

// A click on a radio button can only select. The group is cleared by the click and not by
// SetValue, so code that presets a choice must keep the members consistent itself.
TEST_F(Controls, RadioReleaseSelectsAndClearsTheOtherMember)
{
    cRadioGroup group;
    cCheckbox* first = Make("Install for current user only", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("Install for all users", cCheckbox::kRadioButton, &group);
    // The constructor enters each radio button into the group, in order of creation.
    ASSERT_EQ(group, (cRadioGroup{first, second}));
    first->SetValue(true);
    second->SetValue(true); // SetValue leaves the group alone
    EXPECT_TRUE(first->GetValue());
    // Back to one selected member, the state from which the clicks below start.
    second->SetValue(false);

    test::ReleaseLeftButton(first); // already selected: nothing
    EXPECT_TRUE(first->GetValue());
    EXPECT_TRUE(Events().empty());

    test::ReleaseLeftButton(second);
    EXPECT_TRUE(second->GetValue());
    EXPECT_FALSE(first->GetValue());
    // One event only, from the member that was selected; the one that was cleared reports nothing.
    EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{second->GetId(), 1}}));
}

// A companion is another window whose clicks count as the control's own, such as the description
// beside a radio button.
TEST_F(Controls, ReleaseOverACompanionActsOnTheControl)
{
    cRadioGroup group;
    cCheckbox* first = Make("first", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("second", cCheckbox::kRadioButton, &group);
    first->SetValue(true);
    auto* description = new wxStaticText(m_frame, wxID_ANY, "description");
    second->AddCompanion(description);
    test::ReleaseLeftButton(description);
    EXPECT_TRUE(second->GetValue());
    EXPECT_FALSE(first->GetValue());
    // The event carries the id of the control, not of the text that was clicked, so handlers need
    // not know about companions.
    EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{second->GetId(), 1}}));

    cCheckbox* box = Make("box", cCheckbox::kCheckBox);
    auto* note = new wxStaticText(m_frame, wxID_ANY, "note");
    box->AddCompanion(note);
    // Two releases, to show that a companion of a check box toggles like the box: the events read
    // 1, then 0, and the box ends cleared.
    test::ReleaseLeftButton(note);
    test::ReleaseLeftButton(note);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{box->GetId(), 1}, {box->GetId(), 0}}));
}

TEST_F(Controls, EnableCarriesCompanionsAlong)
{
    cCheckbox* box = Make("box", cCheckbox::kCheckBox);
    auto* note = new wxStaticText(m_frame, wxID_ANY, "note");
    box->AddCompanion(note);
    // As with any wxWindow, the result tells whether the state changed, not whether the control is
    // now enabled.
    EXPECT_TRUE(box->Disable());
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(note->IsEnabled());
    EXPECT_FALSE(box->Enable(false)); // already disabled
    EXPECT_TRUE(box->Enable(true));
    EXPECT_TRUE(note->IsEnabled());

    cRadioGroup group;
    cCheckbox* first = Make("first", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("second", cCheckbox::kRadioButton, &group);
    auto* description = new wxStaticText(m_frame, wxID_ANY, "description");
    second->AddCompanion(description);
    // The description belongs to no group; it is reached through the second button, whose own
    // Enable passes the state on.
    EnableRadioGroup(&group, false);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_FALSE(description->IsEnabled());

    // A disabled parent makes the control's effective state disabled: enabling
    // it then finds nothing to do.
    EnableRadioGroup(&group, true);
    // IsEnabled takes the parents into account, so the button counts as disabled although its own
    // flag was not touched.
    m_frame->Disable();
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(first->Enable(false));
    m_frame->Enable();
}

// Space and a screen reader's default action do what a click does, in every
// state a click knows. Space acts when it is released, once however long it
// was held, as Windows' buttons do; a press that is not released, a release
// without its press, one after the focus moved away, a key with Ctrl or Alt
// and other keys do nothing.
TEST_F(Controls, SpaceAndTheDefaultActionDoWhatAClickDoes)
{
    const int box = cCheckbox::kCheckBox;
    const int radio = cCheckbox::kRadioButton;
    const int defaultAction = -1; // in place of a key
    enum eKeys
    {
        kPressed,    // down, then up
        kHeld,       // down, auto-repeated five times, then up
        kDownOnly,   // down, and not up yet
        kUpOnly,     // up, without its down on the control
        kFocusMoved, // down, the focus elsewhere, then up
    };
    const struct
    {
        const char* name;
        int kind;
        bool checked;
        bool enabled;
        int key;
        int modifiers;
        eKeys keys;
        bool after;
        std::vector<int> events; // what the wxEVT_CHECKBOX events carry
    } cases[] = {
        {"check box, unchecked", box, false, true, WXK_SPACE, wxMOD_NONE, kPressed, true, {1}},
        {"check box, checked", box, true, true, WXK_SPACE, wxMOD_NONE, kPressed, false, {0}},
        {"check box, with Shift", box, false, true, WXK_SPACE, wxMOD_SHIFT, kPressed, true, {1}},
        {"radio button, not selected", radio, false, true, WXK_SPACE, wxMOD_NONE, kPressed, true, {1}},
        {"radio button, selected", radio, true, true, WXK_SPACE, wxMOD_NONE, kPressed, true, {}},
        {"locked check box", box, false, false, WXK_SPACE, wxMOD_NONE, kPressed, false, {}},
        {"locked radio button", radio, false, false, WXK_SPACE, wxMOD_NONE, kPressed, false, {}},
        {"held down, then released", box, false, true, WXK_SPACE, wxMOD_NONE, kHeld, true, {1}},
        {"held, radio button", radio, false, true, WXK_SPACE, wxMOD_NONE, kHeld, true, {1}},
        {"down, not yet up", box, false, true, WXK_SPACE, wxMOD_NONE, kDownOnly, false, {}},
        {"up without its down", box, false, true, WXK_SPACE, wxMOD_NONE, kUpOnly, false, {}},
        {"the focus moved before the release",
         box,
         false,
         true,
         WXK_SPACE,
         wxMOD_NONE,
         kFocusMoved,
         false,
         {}},
        {"with Ctrl", box, false, true, WXK_SPACE, wxMOD_CONTROL, kPressed, false, {}},
        {"with Alt", box, false, true, WXK_SPACE, wxMOD_ALT, kPressed, false, {}},
        {"Enter", box, false, true, WXK_RETURN, wxMOD_NONE, kPressed, false, {}},
        {"a letter", box, false, true, 'X', wxMOD_NONE, kPressed, false, {}},
        {"default action, check box", box, false, true, defaultAction, wxMOD_NONE, kPressed, true, {1}},
        {"default action, checked", box, true, true, defaultAction, wxMOD_NONE, kPressed, false, {0}},
        {"default action, radio button", radio, false, true, defaultAction, wxMOD_NONE, kPressed, true, {1}},
        {"default action, locked", box, false, false, defaultAction, wxMOD_NONE, kPressed, false, {}},
    };
    cCheckbox* elsewhere = Make("elsewhere", box);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cRadioGroup group;
        cCheckbox* control = Make("control", c.kind, c.kind == radio ? &group : nullptr);
        cCheckbox* other = c.kind == radio ? Make("other", radio, &group) : nullptr;
        control->SetValue(c.checked);
        if (other != nullptr)
            other->SetValue(!c.checked);
        control->Enable(c.enabled);
        control->SetFocus();
        Events();
        if (c.key == defaultAction)
        {
            EXPECT_EQ(test::DoAccessibleDefaultAction(static_cast<HWND>(control->GetHWND())),
                      c.enabled ? S_OK : E_FAIL);
        }
        else if (c.keys == kPressed)
            test::PressKey(control, c.key, c.modifiers);
        else
        {
            if (c.keys != kUpOnly)
                test::KeyDown(control, c.key, c.modifiers);
            for (int i = 0; c.keys == kHeld && i < 5; ++i)
            {
                test::KeyDown(control, c.key, c.modifiers, true);
                EXPECT_EQ(control->GetValue(), c.checked) << "acted before the release";
            }
            if (c.keys == kFocusMoved)
                elsewhere->SetFocus();
            if (c.keys != kDownOnly)
                test::KeyUp(control, c.key, c.modifiers);
        }
        EXPECT_EQ(control->GetValue(), c.after);
        if (other != nullptr)
        {
            EXPECT_EQ(other->GetValue(), !c.after);
        }
        std::vector<std::pair<int, int>> expected;
        for (int value : c.events)
            expected.push_back({control->GetId(), value});
        EXPECT_EQ(Events(), expected);
        delete control;
        delete other;
    }
}

TEST_F(Controls, ArrowKeysMoveTheSelectionRoundItsGroup)
{
    cRadioGroup group;
    cCheckbox* first = Make("first", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("second", cCheckbox::kRadioButton, &group);
    cCheckbox* locked = Make("locked", cCheckbox::kRadioButton, &group);
    locked->Disable();
    const struct
    {
        const char* name;
        cCheckbox* from;
        int key;
        cCheckbox* to;
    } cases[] = {
        {"down to the next", first, WXK_DOWN, second},
        {"right, past a locked member, round the end", second, WXK_RIGHT, first},
        {"up, round the start, past a locked member", first, WXK_UP, second},
        {"left to the previous", second, WXK_LEFT, first},
        {"the number pad's arrow", first, WXK_NUMPAD_DOWN, second},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UncheckRadioGroup(&group, c.from);
        c.from->SetValue(true);
        c.from->SetFocus();
        Events();
        test::PressKey(c.from, c.key);
        EXPECT_TRUE(c.to->GetValue());
        EXPECT_FALSE(c.from->GetValue());
        EXPECT_FALSE(locked->GetValue());
        EXPECT_TRUE(c.to->HasFocus());
        EXPECT_EQ(Events(), (std::vector<std::pair<int, int>>{{c.to->GetId(), 1}}));
    }

    // A check box leaves the arrow keys alone.
    cCheckbox* box = Make("box", cCheckbox::kCheckBox);
    box->SetFocus();
    test::PressKey(box, WXK_DOWN);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(Events().empty());
}

TEST_F(Controls, TabStopsAtTheSelectedRadioButtonOfAGroup)
{
    cCheckbox* box = Make("box", cCheckbox::kCheckBox);
    cRadioGroup group;
    cCheckbox* first = Make("first", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("second", cCheckbox::kRadioButton, &group);
    EXPECT_TRUE(box->AcceptsFocusFromKeyboard());
    // None selected: the group's first member.
    EXPECT_TRUE(first->AcceptsFocusFromKeyboard());
    EXPECT_FALSE(second->AcceptsFocusFromKeyboard());
    second->SetValue(true);
    EXPECT_FALSE(first->AcceptsFocusFromKeyboard());
    EXPECT_TRUE(second->AcceptsFocusFromKeyboard());
    // A click or an arrow key still focuses any member.
    EXPECT_TRUE(first->AcceptsFocus());
}

test::sAccessibleFacts FactsOf(wxWindow* window)
{
    return test::ReadAccessibleFacts(static_cast<HWND>(window->GetHWND()));
}

// What a screen reader reads of an option in each state: what it is, its
// label, its state, its companions' texts and what its default action does.
TEST_F(Controls, ScreenReaderReadsWhatEachOptionIs)
{
    const int box = cCheckbox::kCheckBox;
    const int radio = cCheckbox::kRadioButton;
    const char* const note = "Requires admin rights. Only necessary\nif the PC is offline.";
    const std::string description = "Requires admin rights. Only necessary if the PC is offline.";
    const struct
    {
        const char* name;
        int kind;
        bool checked;
        bool enabled;
        bool focused;
        int companions;
        test::sAccessibleFacts facts;
    } cases[] = {
        {"check box", box, false, true, false, 1, {"check box", "Option", "focusable", description, "Check"}},
        {"checked and focused",
         box,
         true,
         true,
         true,
         0,
         {"check box", "Option", "focused checked focusable", "", "Uncheck"}},
        {"locked and checked",
         box,
         true,
         false,
         false,
         1,
         {"check box", "Option", "unavailable checked", description, "Uncheck"}},
        {"two companions",
         box,
         false,
         true,
         false,
         2,
         {"check box", "Option", "focusable", description + " " + description, "Check"}},
        {"radio button", radio, false, true, false, 0, {"radio button", "Option", "focusable", "", "Check"}},
        {"radio button, selected and focused",
         radio,
         true,
         true,
         true,
         1,
         {"radio button", "Option", "focused checked focusable", description, "Check"}},
        {"locked radio button",
         radio,
         false,
         false,
         false,
         0,
         {"radio button", "Option", "unavailable", "", "Check"}},
    };
    cCheckbox* elsewhere = Make("elsewhere", box);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cRadioGroup group;
        cCheckbox* control = Make("Option", c.kind, c.kind == radio ? &group : nullptr);
        std::vector<wxWindow*> companions;
        for (int i = 0; i < c.companions; ++i)
        {
            companions.push_back(new wxStaticText(m_frame, wxID_ANY, note));
            control->AddCompanion(companions.back());
        }
        control->SetValue(c.checked);
        control->Enable(c.enabled);
        (c.focused ? control : elsewhere)->SetFocus();
        EXPECT_EQ(FactsOf(control), c.facts);
        delete control;
        for (wxWindow* companion : companions)
            delete companion;
    }
}

// A reader hears of each change of an option's state, and of the focus. The
// focus event is the system's own, as for any window that takes the focus
// (Wine raises it only where another window had the focus, so the rows that
// lock the focused option come last).
TEST_F(Controls, ScreenReaderHearsOfEveryChange)
{
    cCheckbox* box = Make("box", cCheckbox::kCheckBox);
    cRadioGroup group;
    cCheckbox* first = Make("first", cCheckbox::kRadioButton, &group);
    cCheckbox* second = Make("second", cCheckbox::kRadioButton, &group);
    first->SetValue(true);
    box->SetFocus();
    const HWND hwnd[] = {static_cast<HWND>(box->GetHWND()), static_cast<HWND>(first->GetHWND()),
                         static_cast<HWND>(second->GetHWND())};
    using cEvents = std::vector<std::pair<std::string, HWND>>;
    const struct
    {
        const char* name;
        std::function<void()> change;
        cEvents events;
    } cases[] = {
        {"Space", [&] { test::PressKey(box, WXK_SPACE); }, {{"statechange", hwnd[0]}}},
        {"a click", [&] { test::ReleaseLeftButton(box); }, {{"statechange", hwnd[0]}}},
        {"set to its value", [&] { box->SetValue(false); }, {}},
        {"set to the other value", [&] { box->SetValue(true); }, {{"statechange", hwnd[0]}}},
        {"focused", [&] { first->SetFocus(); }, {{"focus", hwnd[1]}}},
        {"the other radio button selected",
         [&] { test::PressKey(first, WXK_DOWN); },
         {{"focus", hwnd[2]}, {"statechange", hwnd[2]}, {"statechange", hwnd[1]}}},
        {"locked", [&] { second->Disable(); }, {{"statechange", hwnd[2]}}},
    };
    test::cWinEventLog log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Take();
        c.change();
        EXPECT_EQ(log.Take(), c.events);
    }
}

// Whether some pixel of the label (right of the text offset) has the colour.
bool LabelHas(const wxImage& image, int textOffset, const wxColour& colour)
{
    return test::Shows(image, wxRect(textOffset, 0, image.GetWidth() - textOffset, image.GetHeight()),
                       colour);
}

TEST_F(Controls, PaintsIconAndLabelInTheStateColours)
{
    const wxColour accent(0, 144, 31);
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    cCheckbox* box = Make("Wj", cCheckbox::kCheckBox);
    wxClientDC dc(box);
    const wxFontMetrics metrics = dc.GetFontMetrics();
    const int leading = metrics.internalLeading + metrics.externalLeading;
    const int band = metrics.ascent - leading;
    const int margin = (band + 5) / 10;
    const int offset = leading - margin;
    const int size = band + 2 * margin;
    ASSERT_GE(size, 16) << "font too small to look at";

    // Colours given later (as for high contrast), on a background of its own.
    const sOptionColours given{wxColour(255, 255, 0), wxColour(0, 255, 0), wxColour(0, 255, 255),
                               wxColour(255, 0, 255)};
    const struct
    {
        const char* name;
        const sOptionColours* colours; // null: the control's own
        bool checked;
        bool enabled;
        wxColour icon;
        wxColour label;
    } cases[] = {
        {"checked", nullptr, true, true, accent, *wxBLACK},
        {"unchecked", nullptr, false, true, *wxBLACK, *wxBLACK},
        {"checked, disabled", nullptr, true, false, grey, grey},
        {"unchecked, disabled", nullptr, false, false, grey, grey},
        {"given colours, checked", &given, true, true, given.checked, given.text},
        {"given colours, unchecked", &given, false, true, given.unchecked, given.text},
        {"given colours, checked, disabled", &given, true, false, given.locked, given.locked},
        {"given colours, unchecked, disabled", &given, false, false, given.locked, given.locked},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxColour background = c.colours != nullptr ? *wxBLACK : *wxWHITE;
        if (c.colours != nullptr)
        {
            box->SetBackgroundColour(background);
            box->SetColours(*c.colours);
        }
        box->SetValue(c.checked);
        box->Enable(c.enabled);
        const wxImage image = test::Capture(box);
        // The filled square of the checked box, or the frame's left edge.
        const int x = offset + (c.checked ? size / 5 : 1);
        EXPECT_TRUE(test::Near(image, x, offset + size / 5, c.icon));
        // The middle of the frame is empty; of the checked box, the check mark is.
        if (!c.checked)
        {
            EXPECT_TRUE(test::Near(image, offset + size / 2, offset + size / 2, background));
        }
        // Nothing is drawn left of or above the icon's square.
        if (offset > 0)
        {
            EXPECT_TRUE(test::Near(image, offset - 1, offset + size / 2, background, 0));
            EXPECT_TRUE(test::Near(image, offset + size / 2, offset - 1, background, 0));
        }
        EXPECT_TRUE(LabelHas(image, box->GetTextOffset(), c.label));
        if (!c.enabled)
        {
            EXPECT_FALSE(LabelHas(image, box->GetTextOffset(), c.colours != nullptr ? given.text : *wxBLACK));
        }
    }

    cRadioGroup group;
    cCheckbox* radio = Make("Wj", cCheckbox::kRadioButton, &group);
    radio->SetValue(true);
    const wxImage image = test::Capture(radio);
    const int radioMargin = (2 * band + 5) / 10;
    const int radioOffset = leading - radioMargin;
    const int radioSize = band + 2 * radioMargin;
    const int centre = radioOffset + radioSize / 2;
    EXPECT_TRUE(test::Near(image, centre, centre, accent));                           // the dot
    EXPECT_TRUE(test::Near(image, radioOffset + radioSize / 12 + 1, centre, accent)); // the ring
}

bool HidesFocusCues(wxWindow* window)
{
    return (SendMessageW(static_cast<HWND>(window->GetHWND()), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
}

// The pixels in which two pictures of one size differ.
std::vector<wxPoint> Differences(const wxImage& one, const wxImage& other)
{
    std::vector<wxPoint> points;
    for (int y = 0; y < one.GetHeight(); ++y)
        for (int x = 0; x < one.GetWidth(); ++x)
            if (one.GetRed(x, y) != other.GetRed(x, y) || one.GetGreen(x, y) != other.GetGreen(x, y) ||
                one.GetBlue(x, y) != other.GetBlue(x, y))
                points.push_back(wxPoint(x, y));
    return points;
}

// The system's focus rectangle around the label of the focused control, once
// the keyboard was used in the window; before that, for a person who uses
// the mouse, the focused control looks as any other.
TEST_F(Controls, FocusCueShowsOnlyOnceTheKeyboardIsUsed)
{
    cCheckbox* box = Make("Wj", cCheckbox::kCheckBox);
    cCheckbox* other = Make("Wj", cCheckbox::kCheckBox);
    const wxImage plain = test::Capture(box);

    test::ReleaseLeftButton(box); // a click, which focuses the control
    test::ReleaseLeftButton(box);
    ASSERT_TRUE(box->HasFocus());
    EXPECT_TRUE(HidesFocusCues(box));
    EXPECT_EQ(Differences(test::Capture(box), plain).size(), 0u);

    test::PressKey(box, WXK_SPACE);
    test::PressKey(box, WXK_SPACE); // back to the state of the first picture
    EXPECT_FALSE(HidesFocusCues(box));
    // A dotted rectangle from two pixels left of the label to the edges.
    const int left = box->GetTextOffset() - 2;
    const int right = plain.GetWidth() - 1;
    const int bottom = plain.GetHeight() - 1;
    const std::vector<wxPoint> changed = Differences(test::Capture(box), plain);
    for (const wxPoint& point : changed)
        ASSERT_TRUE(point.x >= left &&
                    (point.x == left || point.x == right || point.y == 0 || point.y == bottom))
            << "changed off the rectangle at " << point.x << "," << point.y;
    EXPECT_GT(changed.size(), static_cast<size_t>(right - left)) << "no rectangle round the label";

    // It follows the focus.
    other->SetFocus();
    EXPECT_EQ(Differences(test::Capture(box), plain).size(), 0u);
}

// The letter that a label marks with '&' is the control's access key. The
// mark is not shown, and the letter is underlined only once Alt was pressed
// in the window: until then, for a person who uses the mouse, and after Tab,
// the control looks as one without a key.
TEST_F(Controls, AccessKeyIsUnderlinedOnlyOnceAltIsPressed)
{
    cCheckbox* marked = Make("Create &desktop icon", cCheckbox::kCheckBox);
    cCheckbox* plain = Make("Create desktop icon", cCheckbox::kCheckBox);
    cCheckbox* ampersand = Make("Salt && &pepper", cCheckbox::kCheckBox);
    EXPECT_EQ(marked->GetLabel(), "Create desktop icon");
    EXPECT_EQ(marked->GetAccessKey(), wxChar('D'));
    EXPECT_EQ(plain->GetAccessKey(), wxChar(0));
    EXPECT_EQ(ampersand->GetLabel(), "Salt & pepper");
    EXPECT_EQ(ampersand->GetAccessKey(), wxChar('P'));
    // A screen reader reads the label as shown, and the key as the system names it.
    EXPECT_EQ(FactsOf(marked), (test::sAccessibleFacts{"check box", "Create desktop icon", "focusable", "",
                                                       "Check", "Alt+D"}));
    EXPECT_EQ(FactsOf(plain).shortcut, "");
    ASSERT_EQ(marked->GetSize(), plain->GetSize());
    EXPECT_EQ(Differences(test::Capture(marked), test::Capture(plain)).size(), 0u)
        << "a mark shows before any key";
    ShowFocusCues(m_frame);
    EXPECT_EQ(Differences(test::Capture(marked), test::Capture(plain)).size(), 0u) << "underlined after Tab";

    const wxImage unmarked = test::Capture(plain);
    ShowAccessKeys(m_frame);
    EXPECT_EQ(Differences(test::Capture(plain), unmarked).size(), 0u) << "a control without a key changed";
    // One row of pixels one below the baseline, under the letter alone.
    wxClientDC dc(marked);
    const int left = marked->GetTextOffset() + dc.GetTextExtent("Create ").x;
    const int right = marked->GetTextOffset() + dc.GetTextExtent("Create d").x;
    const int row = dc.GetFontMetrics().ascent + 1;
    const std::vector<wxPoint> changed = Differences(test::Capture(marked), unmarked);
    for (const wxPoint& point : changed)
        ASSERT_TRUE(point.y == row && point.x >= left && point.x < right)
            << "changed off the letter's underline at " << point.x << "," << point.y;
    EXPECT_GE(changed.size(), static_cast<size_t>(right - left - 1)) << "no underline below the letter";
}

TEST_F(Controls, StaticTextMeasuresItsTextInItsFont)
{
    auto* empty = new cStaticText(m_frame, "");
    // Without text it takes no room at all, not even the height of a line.
    EXPECT_EQ(empty->GetMinSize(), wxSize(0, 0));

    auto* title = new cStaticText(m_frame, "VELK-360 1.09 Software Installer");
    const wxSize normal = title->GetTextExtent("VELK-360 1.09 Software Installer");
    EXPECT_EQ(title->GetMinSize(), normal);
    EXPECT_EQ(title->GetBestSize(), normal);
    // False means that the font was already set; the size must survive such a call unchanged.
    EXPECT_FALSE(title->SetFont(title->GetFont()));
    EXPECT_EQ(title->GetMinSize(), normal);

    // A real change of font must measure the text anew without any call to SetLabel.
    EXPECT_TRUE(title->SetFont(title->GetFont().Bold().Scaled(1.5f)));
    const wxSize bold = title->GetMinSize();
    EXPECT_GT(bold.x, normal.x);
    EXPECT_GT(bold.y, normal.y);
    EXPECT_EQ(bold, title->GetTextExtent("VELK-360 1.09 Software Installer"));

    // The same text is measured again; a longer one takes more room.
    title->SetMinSize(wxSize(1, 1));
    // The size was forced to 1 by 1 just before, so only a fresh measurement can restore it;
    // skipping the call because the text is equal would fail here.
    title->SetLabel("VELK-360 1.09 Software Installer");
    EXPECT_EQ(title->GetMinSize(), bold);
    title->SetLabel("VELK-360 1.09 Software Installer!");
    EXPECT_GT(title->GetMinSize().x, bold.x);

    // The background is a copy taken at construction.
    m_frame->SetBackgroundColour(*wxRED);
    // The frame is red by now, so a label that asked its parent for the colour would report red.
    EXPECT_EQ(title->GetBackgroundColour(), *wxWHITE);
}

TEST_F(Controls, ScreenReaderReadsAStaticTextAsItsText)
{
    auto* label = new cStaticText(m_frame, "VELK-360 1.09 Software Installer");
    EXPECT_EQ(FactsOf(label),
              (test::sAccessibleFacts{"text", "VELK-360 1.09 Software Installer", "readonly", "", ""}));
    test::cWinEventLog log;
    label->SetLabel("Another text");
    EXPECT_EQ(log.Take(static_cast<HWND>(label->GetHWND())), std::vector<std::string>{"namechange"});
    EXPECT_EQ(FactsOf(label).name, "Another text");
    label->Hide();
    EXPECT_EQ(FactsOf(label).state, "readonly invisible");
}

TEST_F(Controls, StaticTextDrawsAtItsTopLeftCorner)
{
    auto* label = new cStaticText(m_frame, "Wj");
    label->SetSize(wxRect(wxPoint(20, 20), label->GetMinSize() * 3));
    const wxImage image = test::Capture(label);
    const wxSize text = label->GetMinSize();
    bool dark = false;
    for (int y = 0; y < text.y; ++y)
        for (int x = 0; x < text.x; ++x)
            dark = dark || test::Near(image, x, y, *wxBLACK, 60);
    EXPECT_TRUE(dark);
    for (int y = text.y; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ASSERT_TRUE(test::Near(image, x, y, *wxWHITE, 0)) << x << "," << y;
}
} // namespace
