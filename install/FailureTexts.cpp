/*
 * Turns a caught exception into a text to report, and maps the driver setup step's texts to exit
 * codes and back through one shared table.
 */
#include "FailureTexts.h"

#include <exception>

namespace failure
{
namespace
{
// The driver setup step's failures, by exit code from 2 on.
const char* const kDriverStepFailures[] = {kTempAccessFailed, kWriteTempFailed, kDataDamaged};
// A text's code is its index plus this, so reordering the table changes the codes.
const DWORD kFirstDriverStepCode = 2;
} // namespace

std::string CurrentText()
{
    try
    {
        // Rethrown to sort it by type; with no exception being handled, this would end the
        // program.
        throw;
    }
    catch (const char* text)
    {
        return *text != '\0' ? text : kUnexpectedFailure;
    }
    catch (const std::exception& exception)
    {
        return *exception.what() != '\0' ? exception.what() : kUnexpectedFailure;
    }
    catch (...)
    {
        return kUnexpectedFailure;
    }
}

DWORD DriverStepExitCode(const std::string& text)
{
    DWORD code = kFirstDriverStepCode;
    for (const char* failure : kDriverStepFailures)
    {
        if (text == failure)
            return code;
        ++code;
    }
    return 1;
}

const char* DriverStepFailure(DWORD exitCode)
{
    const DWORD count = sizeof(kDriverStepFailures) / sizeof(kDriverStepFailures[0]);
    // Code 4 gives index 2, kDataDamaged; 5 gives index 3, which is past the end.
    if (exitCode >= kFirstDriverStepCode && exitCode - kFirstDriverStepCode < count)
        return kDriverStepFailures[exitCode - kFirstDriverStepCode];
    return kProcessFailed;
}
} // namespace failure
