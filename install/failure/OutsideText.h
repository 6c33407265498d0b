// Text from outside (an argument, a file, folder or program name, a record of
// the elevated copy) as it may be shown: every character that could end a
// line, hide or reorder what follows, or not be written at all is shown as
// an escape, so that no such text can write a line of its own or pass for
// another.
#pragma once

#include <string>

// Whether the character `c` is shown as an escape: controls, format
// characters (bidirectional controls, zero-width characters), spaces other
// than the space, the line and paragraph separators, surrogates, private use
// and noncharacters, and what renders as nothing or over its neighbour
// (default-ignorable code points, variation selectors, the braille blank,
// enclosing and overlaying marks), as tests/escaped-characters.txt lists them
// for this rule and the inspection's alike.
bool IsShownAsEscape(char32_t c);

// `text` in UTF-8 for a line: each UTF-16 unit of a character shown as an
// escape as \uXXXX; a backslash and a double quote with a backslash in
// front, so that an empty text, written as "", cannot be mistaken for any
// other.
std::string EscapedForLine(const std::wstring& text);

// A number for a line, in hexadecimal of `digits` digits (upper case) or in
// decimal; without the C library's formatting, which would add its printf
// machinery to the installer for these few lines.
std::string HexDigits(unsigned long value, int digits);
std::string Decimal(unsigned long value);

// `text` for a person in the window: the same escapes, and the double quote
// and what looks like it escaped too (so that a name in quotes cannot end
// them), backslashes as they are (a path reads as a path), and at most
// `longest` UTF-16 units of it, cut in the middle between two characters
// (never inside a surrogate pair) with "..." in place of what is left out.
std::wstring EscapedForPerson(const std::wstring& text, size_t longest = 200);
