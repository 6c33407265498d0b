// The one trace of a failed installation besides the window: its failure text
// as one line on the standard output stream, which deployment tools capture;
// and the text for whatever ended an installation.
#pragma once

#include <string>

void WriteFailureLine(const std::string& text);

// Inside a catch handler: the text that reports the exception being handled,
// a failure text as it is, anything else as a text that still reads as a
// failure (never an empty one).
std::string CurrentFailureText();
