// The access that the driver setup's folders give: nobody but SYSTEM and
// Administrators may change them or anything made in them (see docs/security.md).
#pragma once

#include "install/holders/cLocalMemory.h"

#include <windows.h>

// Owned by Administrators, never by the elevated user's own account, which
// that user's unelevated programs share (and with it the owner's implicit
// right to change the access list).
inline const wchar_t* const kAdminOnlyOwner = L"O:BA";
// SYSTEM and Administrators may do anything; the owner of what is made inside
// (an elevated program's own account, where that is the default owner) may
// only read and run it, not change its access list (OWNER RIGHTS).
inline const wchar_t* const kAdminOnlyAccessList =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;0x1200a9;;;OW)";

// The security descriptor of kAdminOnlyOwner and kAdminOnlyAccessList, for a
// new folder; false when it could not be made.
bool MakeAdminOnlyDescriptor(cLocalMemory& descriptor);

// Whether the entry's owner and access list, read through its handle, let
// nobody but SYSTEM and Administrators change it or what is made in it: the
// owner is one of them, and every entry of the list that grants a right to
// change is theirs. A list with entries of other kinds (conditional or
// object entries), or none at all, is not.
bool IsAdminOnly(HANDLE entry);
