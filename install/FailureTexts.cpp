#include "FailureTexts.h"

#include <exception>

namespace failure
{
std::string CurrentText()
{
    try
    {
        throw;
    }
    catch (const char* text)
    {
        return text;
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
} // namespace failure
