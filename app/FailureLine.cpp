#include "FailureLine.h"

#include <cstdio>

void WriteFailureLine(const std::string& text)
{
    // C stdio rather than iostreams: the stream library would add its locale
    // machinery (several hundred KB) and its start-up work.
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
