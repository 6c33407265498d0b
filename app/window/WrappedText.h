// A text broken into lines that fit a width, for a label that must not make
// its window wider: the window's reason for a failure, which may hold long
// names (a path has no blanks).
#pragma once

#include <wx/string.h>

#include <functional>

// `text` in lines no wider than `width` as `widthOf` measures a line: broken
// at blanks; a word wider than a line by itself (a path) after its last
// backslash that leaves the line full enough, else where the line is full;
// never inside a surrogate pair, and never with less than one character on
// a line. Its own line breaks stay.
wxString WrappedText(const wxString& text, int width, const std::function<int(const wxString&)>& widthOf);
