// The one trace of a failed installation besides the window: its failure text
// as one line on the standard output stream, which deployment tools capture,
// and its cause as one line on the standard error stream.
#pragma once

#include "install/failure/OutsideText.h"
#include "install/failure/cFailure.h"

#include <string>

void WriteFailureLine(const std::string& text);
// "cause: ", what was being done, on what, the system's code and its
// message, and the program that holds the file where one is known; every
// name escaped (EscapedForLine), so that none can write a line of its own.
// Nothing for a failure whose cause is not known (but the elevated copy's
// failure text, where it reported one).
void WriteCauseLine(const failure::sCause& cause);
// That line's text (without its line end).
std::string CauseLine(const failure::sCause& cause);
