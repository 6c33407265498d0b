// The environment of the driver setup program, which runs elevated: the
// machine's variables only, never anything of the user's, whose unelevated
// programs can set variables in the installer's environment and in the
// user's registry (which Windows also builds an elevated user's environment
// from).
#pragma once

#include "install/failure/cFailure.h"

#include <string>
#include <vector>

// An environment block (CREATE_UNICODE_ENVIRONMENT) of SystemRoot and
// SystemDrive from the Windows folder, the variables of the machine's
// environment key (those of the expandable kind expanded with this block's
// values alone; a name that is empty or holds "=" left out, as no block can
// carry it), the machine's program and data folders and the computer's name,
// with TEMP and TMP set to `temp` and PATH to the system's folders. Nothing of
// the user's: no USERPROFILE or APPDATA, and USERNAME only as the machine's
// key sets it (SYSTEM). Sorted by name, as Windows keeps an environment.
// Throws "Unable to access temp directory" when the system's folders cannot
// be read.
std::vector<wchar_t> MachineEnvironmentBlock(const std::wstring& temp);
