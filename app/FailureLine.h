// The one trace of a failed installation besides the window: its failure text
// as one line on the standard output stream, which deployment tools capture;
// and the form in which outside text may stand in such a line.
#pragma once

#include <string>

void WriteFailureLine(const std::string& text);

// Outside text (an argument, a file or program name) as it may be written into
// a line: in UTF-8, with every character that could end the line, hide or
// reorder what follows, or not be written in UTF-8 shown as \uXXXX (each
// UTF-16 unit of it): control characters (C0, DEL, C1), format characters
// (bidirectional controls, zero-width characters), the line and paragraph
// separators and unpaired surrogates. A backslash and a double quote get a
// backslash in front, so that an empty text, written as "", cannot be mistaken
// for any other.
std::string EscapedForLine(const std::wstring& text);
