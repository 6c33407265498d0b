// Test control of the replaced system calls (FaultySystemCalls.cpp). A fault
// names one call, optionally which of its calls fails (counting from 1) and a
// mode: "Call[@n][:mode]". Without a fault every call goes to Windows.
// The modes "bad_alloc" and "int" make the call throw instead of failing.
// A process also reads one fault from the environment variable VELK_FAULT.
#pragma once

#include <windows.h>

#include <string>

namespace faults
{
void Set(const std::string& fault);
void Clear();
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
    // With the mode "probe", what another program managed at that moment.
    bool copyOpenedForWriting = false;
    bool copyRenamed = false;
    bool folderRenamed = false;
};
sShellExecute LastShellExecute();
// Waits until the system thread of the last installation thread that was
// started has ended (after everything it did, its event queued or dropped);
// gives whether it did within `milliseconds`.
bool WaitForLastThread(unsigned long milliseconds);
} // namespace faults
