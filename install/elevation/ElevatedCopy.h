// Elevation: whether this process runs elevated, and a second copy of the
// installer started elevated, the running file itself with the "runas" verb,
// so that the system asks for administrator rights.
#pragma once

#include "Choices.h"

#include <windows.h>

#include <string>

// From the process token (TokenElevation); false when it cannot be read.
bool IsProcessElevated();

// Opens the installer's own file (by the path it was started from) and its
// folder for the rest of the process, sharing only reading (and, for the
// folder, writing into it): from then on nobody can rename, replace or change
// the file, nor rename the folder (which Windows refuses for a folder with an
// open file, Wine not). The re-launch names the file by that handle. The
// program's start-up calls it first thing.
void HoldRunningFile();

// The installation for all users in an elevated copy of the installer
// (-installglobal and the switches chosen), its consent prompt owned by
// `owner` (may be null). Done only when the copy reported its success on its
// channel (cReportChannel) and ended with exit code 0. Throws "Unable to
// switch to admin rights" when the copy was not started (the prompt
// declined, or no channel could be made for it, among others) or its exit
// code cannot be read, and "Installation process failed" when it failed or
// ended without reporting, with the cause that it reported.
void InstallInElevatedCopy(const sChoices& choices, HWND owner);
// The driver setup step alone in an elevated copy (-installdriver). A copy
// that was not started (its prompt declined) never counts, as the driver
// setup program's own prompt would not; one that failed throws the failure
// text that its exit code names, with the cause that it reported, and one
// that ended with exit code 0 without reporting its success "Installation
// process failed".
void InstallDriverInElevatedCopy(HWND owner);
// Both start the held file, by the path that the system gives for its
// handle, with the system folder as its working folder, and wait until it
// has ended. Both throw "Unable to find installation process" when the
// running file is not held or cannot be named to the shell exactly.
