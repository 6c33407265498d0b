// Names of the files and folders that installations make: "VELK-360-", a
// GUID that nobody can know in advance, and for a temporary file ".tmp" (the
// prefix and the suffix as facts.toml names them).
// Only these forms are ever removed as left over by an interrupted
// installation, and they are read in ASCII only: the locale's idea of a
// digit or a letter (full-width forms, say) never makes a name that is not
// ours look like ours.
#pragma once

#include "install/failure/cFailure.h"

#include <string>

namespace names
{
// "VELK-360-" and a new GUID as StringFromGUID2 writes it, without the
// braces: the name of a driver setup folder, of the report channel, and the
// start of a temporary file's. Empty when no GUID could be made (`error`,
// where given, then says why).
std::wstring NewUniqueName(failure::sSystemCode* error = nullptr);
// NewUniqueName() and ".tmp".
std::wstring NewTemporaryName(failure::sSystemCode* error = nullptr);
// Whether `name` has the form that NewUniqueName gives (hexadecimal digits in
// either case).
bool IsUniqueName(const std::wstring& name);
// Whether `name` has the form that NewTemporaryName gives.
bool IsTemporaryName(const std::wstring& name);
} // namespace names
