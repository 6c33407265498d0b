// The folders of Windows itself, as the system names them (never from a
// variable, which the user sets), read in this one place.
#pragma once

#include "install/failure/cFailure.h"

#include <string>

// The Windows folder; false when it cannot be read, with `why`.
bool ReadWindowsFolder(std::wstring& folder, failure::sCause& why);
// The system folder (System32); false when it cannot be read, with `why`.
bool ReadSystemFolder(std::wstring& folder, failure::sCause& why);
