#include "FailureTexts.h"

#include <exception>

namespace failure
{
namespace
{
struct sDriverStepCode
{
    DWORD exitCode;
    const char* text;
};
// The driver setup step's failures by exit code; the table and its size are
// one object, so that no lookup reads past its end.
const std::array<sDriverStepCode, 3> kDriverStepCodes = {
    {{2, kTempAccessFailed}, {3, kWriteTempFailed}, {4, kDataDamaged}}};
} // namespace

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
    for (const sDriverStepCode& code : kDriverStepCodes)
        if (text == code.text)
            return code.exitCode;
    return 1;
}

const char* DriverStepFailure(DWORD exitCode)
{
    for (const sDriverStepCode& code : kDriverStepCodes)
        if (exitCode == code.exitCode)
            return code.text;
    return kProcessFailed;
}
} // namespace failure
