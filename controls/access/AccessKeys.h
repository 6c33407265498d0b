// Access keys as Windows marks them in a label: the letter after a single
// '&' ("Create &desktop icon"), while "&&" stands for an ampersand itself.
#pragma once

#include <wx/string.h>

// Where the marked letter is in the label as shown (-1 for none), and the
// label as shown, with the marks removed.
int AccessKeyIndex(const wxString& label, wxString* shown);
// The marked letter in upper case, or 0 where the label marks none.
wxChar AccessKeyOf(const wxString& label);
// The label for a system control while access keys are hidden: the mark
// removed, so that the control underlines nothing; "&&" stays, which the
// control shows as one ampersand.
wxString WithoutAccessKeyMark(const wxString& label);
// What a screen reader says the key is ("Alt+D"), or nothing for none.
wxString AccessKeyShortcut(wxChar key);
