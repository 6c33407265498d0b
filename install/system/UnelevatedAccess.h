// What the user of an elevated process could do without the elevation. An
// installation for the current user that runs elevated ("as administrator")
// writes only where its user could have written anyway: the user's own
// registry, which the user's unelevated programs can change, says where the
// user's folders are, and an elevated write elsewhere (the common Startup
// folder, say) would give those programs what they could not do themselves.
#pragma once

#include "install/failure/cFailure.h"

#include <windows.h>

// Whether the user's unelevated token (the process token's linked token; the
// token itself where it has none: with UAC off, or for the built-in
// Administrator) is granted `access` to the file or folder open as `entry`,
// which must be open with READ_CONTROL. False when that cannot be told;
// `why` then holds the reason (ERROR_ACCESS_DENIED where it is refused).
bool UnelevatedUserMay(HANDLE entry, ACCESS_MASK access, failure::sSystemCode& why);
