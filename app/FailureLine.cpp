#include "FailureLine.h"

#include <cstdio>
#include <exception>

namespace
{
const char* const kUnexpectedFailure = "Installation failed unexpectedly";
} // namespace

void WriteFailureLine(const std::string& text)
{
    // C stdio rather than iostreams: the stream library would add its locale
    // machinery (several hundred KB) and its start-up work.
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string CurrentFailureText()
{
    try
    {
        throw;
    }
    catch (const char* text)
    {
        return text;
    }
    catch (const std::exception& failure)
    {
        return *failure.what() != '\0' ? failure.what() : kUnexpectedFailure;
    }
    catch (...)
    {
        return kUnexpectedFailure;
    }
}
