// Names of the files and folders that installations make, read in ASCII
// only: the locale's idea of a digit or a letter (full-width forms, say)
// never makes a name that is not ours look like ours.
#pragma once

#include <string>

namespace names
{
bool IsHexDigit(wchar_t c);
// Whether `name` is one of the names that TemporaryName gives, in any case:
// "VLK", one to four hexadecimal digits, ".tmp".
bool IsTemporaryName(const std::wstring& name);
// "VLK", `value` (1 to 0xFFFF) in hexadecimal digits, ".tmp", as
// GetTempFileNameW names them.
std::wstring TemporaryName(unsigned value);
} // namespace names
