#include "OutsideText.h"

#include <windows.h>

namespace
{
// The format characters (general category Cf of Unicode 15's character
// database), the line separator and the paragraph separator.
bool IsFormatOrSeparator(char32_t c)
{
    static const struct
    {
        char32_t first, last;
    } kRanges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& range : kRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

void AppendUnit(std::string& line, wchar_t unit)
{
    line += "\\u" + HexDigits(static_cast<unsigned long>(unit), 4);
}

void AppendUtf8(std::string& line, char32_t c)
{
    if (c < 0x80)
        line += static_cast<char>(c);
    else if (c < 0x800)
    {
        line += static_cast<char>(0xC0 | (c >> 6));
        line += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        line += static_cast<char>(0xE0 | (c >> 12));
        line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        line += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        line += static_cast<char>(0xF0 | (c >> 18));
        line += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        line += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string HexDigits(unsigned long value, int digits)
{
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

std::string Decimal(unsigned long value)
{
    std::string text;
    do
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
    while ((value /= 10) != 0);
    return text;
}

bool IsShownAsEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsFormatOrSeparator(c);
}

namespace
{
// Walks `text` character by character: `escape` for each UTF-16 unit of a
// character that is shown as an escape (and for an unpaired surrogate),
// `keep` for every other character, with its one or two units.
template <typename tEscape, typename tKeep> void Walk(const std::wstring& text, tEscape escape, tKeep keep)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t unit = text[i];
        if (IS_HIGH_SURROGATE(unit) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]))
        {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            if (IsShownAsEscape(c))
            {
                escape(unit);
                escape(text[i + 1]);
            }
            else
                keep(c, text.substr(i, 2));
            ++i;
        }
        else if (IS_HIGH_SURROGATE(unit) || IS_LOW_SURROGATE(unit) || IsShownAsEscape(unit))
            escape(unit);
        else
            keep(static_cast<char32_t>(unit), std::wstring(1, unit));
    }
}
} // namespace

std::string EscapedForLine(const std::wstring& text)
{
    if (text.empty())
        return "\"\"";
    std::string line;
    Walk(
        text, [&line](wchar_t unit) { AppendUnit(line, unit); },
        [&line](char32_t c, const std::wstring&)
        {
            if (c == U'\\' || c == U'"')
                line += '\\';
            AppendUtf8(line, c);
        });
    return line;
}

std::wstring EscapedForPerson(const std::wstring& whole, size_t longest)
{
    std::wstring text = whole;
    if (text.size() > longest && longest > 3)
    {
        size_t head = (longest - 3) / 2;
        size_t tail = text.size() - (longest - 3 - head);
        if (head > 0 && IS_HIGH_SURROGATE(text[head - 1]))
            --head;
        if (tail < text.size() && IS_LOW_SURROGATE(text[tail]))
            ++tail;
        text = text.substr(0, head) + L"..." + text.substr(tail);
    }
    std::wstring shown;
    Walk(
        text,
        [&shown](wchar_t unit)
        {
            const std::string escaped = HexDigits(static_cast<unsigned long>(unit), 4);
            shown += L"\\u" + std::wstring(escaped.begin(), escaped.end());
        },
        [&shown](char32_t, const std::wstring& units) { shown += units; });
    return shown;
}
