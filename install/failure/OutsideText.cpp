#include "OutsideText.h"

#include <windows.h>

namespace
{
struct sRange
{
    char32_t first, last;
};

// The characters shown as escapes, by their class in Unicode 15.0:
// tests/escaped-characters.txt lists them, and the tests of this rule and of
// the inspection's check every code point against that list.
const sRange kShownAsEscapes[] = {
    // Controls (Cc).
    {0x0000, 0x001F},
    {0x007F, 0x009F},
    // Format characters (Cf): bidirectional controls, zero-width characters
    // and the like.
    {0x00AD, 0x00AD},
    {0x0600, 0x0605},
    {0x061C, 0x061C},
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x0890, 0x0891},
    {0x08E2, 0x08E2},
    {0x180E, 0x180E},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD},
    {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
    // Spaces other than the space (Zs), the line and paragraph separators.
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
    // Surrogates, private use, and the noncharacters other than the last two
    // of each plane (IsShownAsEscape).
    {0xD800, 0xDFFF},
    {0xE000, 0xF8FF},
    {0xF0000, 0xFFFFD},
    {0x100000, 0x10FFFD},
    {0xFDD0, 0xFDEF},
    // What renders as nothing, so that one name could pass for another: the
    // other default-ignorable code points (fillers among them), the
    // variation selectors and the braille blank.
    {0x034F, 0x034F},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x2065, 0x2065},
    {0x3164, 0x3164},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},
    {0xE0000, 0xE0000},
    {0xE0002, 0xE001F},
    {0xE0080, 0xE00FF},
    {0xE01F0, 0xE0FFF},
    {0x180B, 0x180D},
    {0x180F, 0x180F},
    {0xFE00, 0xFE0F},
    {0xE0100, 0xE01EF},
    {0x2800, 0x2800},
    // Marks drawn around or through the character before them: enclosing
    // marks (Me) and overlaying ones (Mn of the overlay class).
    {0x0488, 0x0489},
    {0x1ABE, 0x1ABE},
    {0x20DD, 0x20E0},
    {0x20E2, 0x20E4},
    {0xA670, 0xA672},
    {0x0334, 0x0338},
    {0x1CD4, 0x1CD4},
    {0x1CE2, 0x1CE8},
    {0x20D2, 0x20D3},
    {0x20D8, 0x20DA},
    {0x20E5, 0x20E6},
    {0x20EA, 0x20EB},
    {0x10A39, 0x10A39},
    {0x16AF0, 0x16AF4},
    {0x1BC9E, 0x1BC9E},
    {0x1D167, 0x1D169},
};

// What a person could take for the double quotes around a name: the quote
// itself and the characters that look like it.
const sRange kQuoteLookalikes[] = {
    {0x0022, 0x0022}, {0x02BA, 0x02BA}, {0x02DD, 0x02DD},   {0x02EE, 0x02EE}, {0x05F4, 0x05F4},
    {0x201C, 0x201F}, {0x2033, 0x2033}, {0x2036, 0x2036},   {0x275D, 0x275E}, {0x3003, 0x3003},
    {0x301D, 0x301F}, {0xFF02, 0xFF02}, {0x1F676, 0x1F678},
};

template <size_t tCount> bool IsIn(const sRange (&ranges)[tCount], char32_t c)
{
    for (const sRange& range : ranges)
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
    // The last two code points of every plane are noncharacters.
    return IsIn(kShownAsEscapes, c) || ((c & 0xFFFE) == 0xFFFE && c <= 0x10FFFF);
}

namespace
{
// Walks `text` character by character: `escape` for each UTF-16 unit of a
// character that is shown as an escape (and for an unpaired surrogate),
// `keep` for every other character, with its one or two units.
template <typename tEscape, typename tKeep>
void Walk(const std::wstring& text, bool (*shownAsEscape)(char32_t), tEscape escape, tKeep keep)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t unit = text[i];
        if (IS_HIGH_SURROGATE(unit) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]))
        {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            if (shownAsEscape(c))
            {
                escape(unit);
                escape(text[i + 1]);
            }
            else
                keep(c, text.substr(i, 2));
            ++i;
        }
        else if (IS_HIGH_SURROGATE(unit) || IS_LOW_SURROGATE(unit) || shownAsEscape(unit))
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
        text, IsShownAsEscape, [&line](wchar_t unit) { AppendUnit(line, unit); },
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
        text, [](char32_t c) { return IsShownAsEscape(c) || IsIn(kQuoteLookalikes, c); },
        [&shown](wchar_t unit)
        {
            const std::string escaped = HexDigits(static_cast<unsigned long>(unit), 4);
            shown += L"\\u" + std::wstring(escaped.begin(), escaped.end());
        },
        [&shown](char32_t, const std::wstring& units) { shown += units; });
    return shown;
}
