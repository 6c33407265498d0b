// Names of the files and folders that installations make: "VELK-360-", a
// GUID that nobody can know in advance, and for a temporary file ".tmp".
// Only these forms are ever removed as left over by an interrupted
// installation, and they are read in ASCII only: the locale's idea of a
// digit or a letter (full-width forms, say) never makes a name that is not
// ours look like ours.
#pragma once

#include <string>

namespace names
{
// "VELK-360-" and a new GUID as StringFromGUID2 writes it, without the
// braces; empty when no GUID could be made.
std::wstring NewFolderName();
// NewFolderName() and ".tmp"; empty when no GUID could be made.
std::wstring NewTemporaryName();
// Whether `name` has the form that NewFolderName gives (hexadecimal digits in
// either case).
bool IsFolderName(const std::wstring& name);
// Whether `name` has the form that NewTemporaryName gives.
bool IsTemporaryName(const std::wstring& name);
} // namespace names
