// Elevation: whether this process runs elevated, and a second copy of the
// installer started elevated, the running file itself with the "runas" verb,
// so that the system asks for administrator rights.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// From the process token (TokenElevation); false when it cannot be read.
bool IsProcessElevated();

// Opens the installer's own file (by the path it was started from) for the
// rest of the process, sharing only reading: from then on nobody can rename,
// replace or change it. The re-launch names it by that handle. The program's
// start-up calls it first thing.
void HoldRunningFile();

// Starts the held file, by the path that the system gives for its handle, with
// `parameters`, its consent prompt owned
// by `owner` (may be null) and the system folder as its working folder, waits
// until it has ended and gives its exit code; nothing when it was not started
// (the prompt declined, among others). Throws "Unable to find installation
// process" when the running file is not held or cannot be named to the shell
// exactly, "Unable to switch to admin rights" when its exit code cannot be
// read.
std::optional<DWORD> RunElevatedCopy(const std::wstring& parameters, HWND owner);
