// The WinEvents that windows of this process raise about their client
// objects while the log lives, as a screen reader's hook receives them (out
// of context, while the thread dispatches its messages).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace test
{
class cWinEventLog
{
public:
    cWinEventLog();
    ~cWinEventLog();
    cWinEventLog(const cWinEventLog&) = delete;
    cWinEventLog& operator=(const cWinEventLog&) = delete;

    // What arrived since the last call: each event's name ("focus",
    // "statechange", "namechange", "descriptionchange") and window. Events
    // are dispatched for a while first, as a reader receives them later.
    std::vector<std::pair<std::string, HWND>> Take();
    // Those that concern one window, by name.
    std::vector<std::string> Take(HWND window);
};
} // namespace test
