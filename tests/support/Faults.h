// Test control of the replaced system calls (FaultySystemCalls.cpp). A fault
// names one call, optionally which of its calls fails (counting from 1, or
// from that one on with "+") and a mode: "Call[@n[+]][:mode]"; several faults
// are separated by ';'. Without a fault every call goes to Windows unchanged.
// The modes "bad_alloc", "int", "empty" (an exception with an empty message)
// and "noid" (a failure that is none of the table's) make the call throw
// instead.
// Where Wine cannot answer as Windows does, a named mode "+name" among the
// faults makes the calls answer so (docs/testing.md lists them):
//   +security   a folder made with a security descriptor reads back with it,
//               as Windows keeps it (Wine reports every file as its user's);
//   +longpaths  the final path of an entry whose path is longer than
//               MAX_PATH is given (Wine refuses it);
//   +threads    the installation thread's handle is kept for
//               WaitForLastThread;
//   +pipes      a pipe asked for as the first instance of its name is
//               refused where one of that name exists, as Windows refuses
//               it (Wine makes it).
//   +highcontrast  Windows reports high contrast on (Wine always reports it
//               off and refuses to turn it on).
// A process also reads its faults from the environment variable VELK_FAULT.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace faults
{
// The faults from now on (its "+name" entries turn those modes on, besides
// the ones already on).
void Set(const std::string& faults);
// No faults from now on (the modes stay).
void Clear();
// No faults, and exactly the modes in `modes` ("+name;+name"): for a
// fixture's start and end.
void Reset(const std::string& modes = "");
// The security descriptor (as SDDL) of the last folder created with one.
std::wstring LastFolderSecurity();
// What the last ShellExecuteExW was asked to start, and how.
struct sShellExecute
{
    unsigned long mask = 0;
    HWND owner = nullptr;
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
};
sShellExecute LastShellExecute();
// What the last CreateProcessW was asked to start, and how.
struct sProcessStart
{
    std::wstring application;
    std::wstring commandLine;
    std::wstring directory;
    bool inheritHandles = true;
    unsigned long flags = 0;
    // The environment block, one "NAME=value" each.
    std::vector<std::wstring> environment;
    // The startup information's flags and standard handles.
    unsigned long startupFlags = 0;
    bool standardHandles = true;
    // With the mode "probe", what another program managed at that moment.
    bool copyOpenedForWriting = false;
    bool copyRenamed = false;
    bool folderRenamed = false;
};
sProcessStart LastProcessStart();
// The security descriptor (as SDDL) of the last pipe made with one.
std::wstring LastPipeSecurity();
// The flags (and security quality of service) that the last client end of a
// pipe was opened with.
unsigned long LastPipeOpenFlags();
// How many installation threads were asked to start (StartThread), those
// that a fault refused included.
int ThreadStarts();
// In the mode "+threads": waits until the system thread of the last
// installation thread that was started has ended (after everything it did,
// its event queued or dropped); gives whether it did within `milliseconds`.
bool WaitForLastThread(unsigned long milliseconds);
} // namespace faults
