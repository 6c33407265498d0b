// What a person is told about a failed installation: what went wrong and
// what to do, in words built from the failure's cause and the scope of the
// installation (never advice to choose what was chosen, or to give up rights
// that the installation did not have). The failure texts themselves
// (FailureTexts.h) stay what the window's status, the standard output line
// and the exit codes carry; these words come beside them.
#pragma once

#include "install/failure/cFailure.h"

#include <string>

namespace failure
{
// What a failure comes from, as a person is told it.
enum class eReason
{
    kNone, // nothing is known of it
    kDamaged,
    kCopyNotStarted, // the installer could not start itself elevated
    kNoResources,    // the installation's thread could not start
    kRunning,        // VELK-360 still runs from the file
    kHeldByProgram,  // a program that the system names holds the file
    kInUse,          // another program holds the file
    kDiskFull,
    kDenied,        // the system refused access
    kDriverDenied,  // the system refused the driver setup step access
    kUserMayNot,    // the user could not write there without the elevation
    kNotAFolder,    // something that is no folder has the folder's name
    kLink,          // a link, or a path that leads elsewhere
    kDeclined,      // the consent prompt was declined
    kNotAdminOnly,  // the driver setup's folder could not be made admin-only
    kNoReport,      // the elevated copy failed and said no more
    kUnreported,    // the elevated copy ended with 0 but reported nothing (killed, say)
    kSystemMessage, // only the system's message is known
    kCodeOnly,      // only the system's code is known: it has no message
};
eReason ReasonFor(const cFailure& failure);

// The words for `failure`. Every name in them (a file, a folder, a program)
// stands in double quotes, made safe to show: characters that would break or
// hide the text, and the quotes themselves, written as escapes, and a name
// longer than a person can read cut in its middle; so that nothing a name
// holds can read as the installer's own words. Empty where nothing is
// known of the cause.
std::wstring WordsFor(const cFailure& failure);

// The system's own message for a code, on one line; empty where the system
// has none (or only one that is a pattern to be filled in).
std::wstring SystemMessage(const sSystemCode& code);
} // namespace failure
