// What a screen reader reads of a window through MSAA: the client object that
// AccessibleObjectFromWindow gives for it, in this process or from another
// one, written out as text for the tests' comparisons and the probe's lines.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

namespace test
{
struct sAccessibleFacts
{
    std::string role;  // "check box", "radio button", "text", "push button", "client", or "role N"
    std::string name;  // empty where there is none
    std::string state; // its flags by name, lowest first: "focused checked focusable"
    std::string description;
    std::string defaultAction;
    std::string shortcut = ""; // the access key: "Alt+D"

    bool operator==(const sAccessibleFacts& other) const
    {
        return role == other.role && name == other.name && state == other.state &&
               description == other.description && defaultAction == other.defaultAction &&
               shortcut == other.shortcut;
    }
};
void PrintTo(const sAccessibleFacts& facts, std::ostream* out);

// The facts, or a role "no object" when the window gives none. COM must be
// initialised on the calling thread.
sAccessibleFacts ReadAccessibleFacts(HWND window);
// The object's default action, as a screen reader asks for it: its result.
HRESULT DoAccessibleDefaultAction(HWND window);
// What a reader hears of an object by a WinEvent: "focus", "statechange",
// "namechange" or "descriptionchange"; null for any other event.
const char* WinEventName(DWORD event);
} // namespace test
