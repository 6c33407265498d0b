#include "cWinEventLog.h"

#include "AccessibleFacts.h"
#include "EventPump.h"

namespace
{
// One log at a time: the hook's callback has no place for a pointer.
HWINEVENTHOOK g_hook = nullptr;
std::vector<std::pair<std::string, HWND>> g_events;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    const char* name = test::WinEventName(event);
    if (object == OBJID_CLIENT && child == CHILDID_SELF && name != nullptr)
        g_events.push_back({name, window});
}
} // namespace

namespace test
{
cWinEventLog::cWinEventLog()
{
    g_events.clear();
    g_hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, OnWinEvent,
                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

cWinEventLog::~cWinEventLog()
{
    UnhookWinEvent(g_hook);
    g_hook = nullptr;
}

std::vector<std::pair<std::string, HWND>> cWinEventLog::Take()
{
    Pump(100);
    return std::exchange(g_events, {});
}

std::vector<std::string> cWinEventLog::Take(HWND window)
{
    std::vector<std::string> names;
    for (const auto& [name, hwnd] : Take())
        if (hwnd == window)
            names.push_back(name);
    return names;
}
} // namespace test
