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

// A name from outside (a file, a program, an argument) as it may be shown:
// line breaks, control and format characters, separators and unpaired
// surrogates as \uXXXX escapes, everything else as it is; at most
// `longest` characters, cut in the middle.
std::wstring Shown(const std::wstring& name, size_t longest = 200);
} // namespace failure
