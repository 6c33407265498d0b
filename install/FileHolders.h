// Which program holds a file that the installer cannot replace, as the
// Restart Manager tells it: so that a person is told to close VELK-360, or
// the program that has the file open, rather than to look for missing rights.
#pragma once

#include <string>

struct sFileHolder
{
    // The program's name as the Restart Manager gives it; empty when no
    // program is known to hold the file.
    std::wstring name;
    // The program runs the file itself (the installed program, still running).
    bool runsIt = false;
};

// The first program that holds `path`; none where the Restart Manager cannot
// tell (it lists no process, or does not answer).
sFileHolder FindFileHolder(const std::wstring& path);
