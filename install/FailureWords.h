// What a person is told about a failed installation: what went wrong and
// what to do, in words built from the failure's cause. The failure texts
// themselves (FailureTexts.h) stay what the window's status, the standard
// output line and the exit codes carry; these words come beside them.
#pragma once

#include "cFailure.h"

#include <string>

namespace failure
{
// The words for `failure`, with the names in them (files, folders, programs)
// made safe to show: characters that would break or hide the text written
// as escapes, and a name longer than a person can read cut in its middle.
std::wstring WordsFor(const cFailure& failure);

// The system's own message for a code, on one line; empty where the system
// has none.
std::wstring SystemMessage(const sSystemCode& code);
} // namespace failure
