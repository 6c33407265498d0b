// A second copy of the installer, started elevated: the running file itself,
// with the "runas" verb, so that the system asks for administrator rights.
#pragma once

#include <windows.h>

#include <string>

// Starts the installer's own file with `parameters`, its consent prompt
// owned by `owner` (may be null), waits until it has ended and gives its exit
// code. Throws "Unable to find installation process" when the running file
// cannot be named to the shell exactly, "Unable to switch to admin rights"
// when it was not started (the prompt declined, among others) or its exit
// code cannot be read.
DWORD RunElevatedCopy(const std::wstring& parameters, HWND owner);
