#include "Names.h"

#include "Facts.h"
#include "install/system/SystemCalls.h"

namespace names
{
namespace
{
const std::wstring kPrefix = facts::kUniquePrefix;
const std::wstring kTemporarySuffix = facts::kTemporarySuffix;
// A GUID's text without its braces: 8-4-4-4-12 hexadecimal digits.
const size_t kGuidLength = 36;

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Whether `name` is the prefix, a GUID's text and `suffix`, exactly.
bool HasOurForm(const std::wstring& name, const std::wstring& suffix)
{
    if (name.size() != kPrefix.size() + kGuidLength + suffix.size() ||
        name.compare(0, kPrefix.size(), kPrefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = 0; i < kGuidLength; ++i)
    {
        const wchar_t c = name[kPrefix.size() + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != L'-' : !IsHexDigit(c))
            return false;
    }
    return true;
}
} // namespace

std::wstring NewUniqueName(failure::sSystemCode* error)
{
    GUID id;
    wchar_t text[40];
    const HRESULT made = sys::CoCreateGuid(&id);
    if (FAILED(made) || ::StringFromGUID2(id, text, 40) == 0)
    {
        if (error != nullptr)
            *error = failure::HResult(FAILED(made) ? made : E_UNEXPECTED);
        return {};
    }
    return kPrefix + std::wstring(text + 1, kGuidLength);
}

std::wstring NewTemporaryName(failure::sSystemCode* error)
{
    const std::wstring name = NewUniqueName(error);
    return name.empty() ? name : name + kTemporarySuffix;
}

bool IsUniqueName(const std::wstring& name)
{
    return HasOurForm(name, L"");
}

bool IsTemporaryName(const std::wstring& name)
{
    return HasOurForm(name, kTemporarySuffix);
}
} // namespace names
