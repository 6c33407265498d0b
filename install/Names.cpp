#include "Names.h"

namespace names
{
namespace
{
wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualsIgnoringCase(const std::wstring& text, size_t at, const wchar_t* ascii)
{
    for (size_t i = 0; ascii[i] != L'\0'; ++i)
        if (at + i >= text.size() || AsciiLower(text[at + i]) != AsciiLower(ascii[i]))
            return false;
    return true;
}
} // namespace

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

bool IsTemporaryName(const std::wstring& name)
{
    if (name.size() < 8 || name.size() > 11)
        return false;
    const size_t digits = name.size() - 7;
    if (!EqualsIgnoringCase(name, 0, L"VLK") || !EqualsIgnoringCase(name, 3 + digits, L".tmp"))
        return false;
    for (size_t i = 3; i < 3 + digits; ++i)
        if (!IsHexDigit(name[i]))
            return false;
    return true;
}

std::wstring TemporaryName(unsigned value)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring hex;
    for (; value != 0; value >>= 4)
        hex.insert(hex.begin(), kDigits[value & 0xF]);
    return L"VLK" + hex + L".tmp";
}
} // namespace names
