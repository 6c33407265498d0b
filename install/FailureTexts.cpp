#include "FailureTexts.h"

#include <exception>

namespace failure
{
cFailure CurrentFailure()
{
    try
    {
        throw;
    }
    catch (const cFailure& failure)
    {
        return failure.Text().empty() ? cFailure(kUnexpectedFailure, failure.Cause()) : failure;
    }
    catch (const std::exception& exception)
    {
        return cFailure(*exception.what() != '\0' ? exception.what() : kUnexpectedFailure);
    }
    catch (...)
    {
        return cFailure(kUnexpectedFailure);
    }
}

DWORD DriverStepExitCode(const std::string& text)
{
    for (const facts::sFailureFact& fact : facts::kFailures)
        if (text == fact.text)
            return fact.exitCode;
    return facts::kExitFailure;
}

const char* DriverStepFailure(DWORD exitCode)
{
    const char* found = kProcessFailed;
    int matches = 0;
    for (const facts::sFailureFact& fact : facts::kFailures)
        if (exitCode == fact.exitCode && ++matches == 1)
            found = fact.text;
    return matches == 1 ? found : kProcessFailed;
}
} // namespace failure
