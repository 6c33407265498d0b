// The one trace of a failed installation besides the window: its failure text
// as one line on the standard output stream, which deployment tools capture.
#pragma once

#include <string>

void WriteFailureLine(const std::string& text);
