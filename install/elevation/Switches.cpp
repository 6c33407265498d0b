#include "Switches.h"

#include "Lookalikes.h"
#include "install/files/Names.h"

#include <wx/arrstr.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace switches
{
namespace
{
const std::wstring kReportPrefix = L"-report=";

// How many edits away from a name an argument still comes close to it.
const size_t kCloseEdits = 2;

bool IsPrefix(wxUniChar c)
{
    return c == '-' || c == '/';
}

// The switch as declared, or an empty text.
wxString AsSwitch(const wxString& argument)
{
    if (argument.empty() || !IsPrefix(argument[0]))
        return {};
    for (const char* name : kNames)
        if (argument.Mid(1).IsSameAs(name, false))
            return argument.Left(1) + name;
    return {};
}

// The switches in one argument: the argument itself, or several separated by
// blanks. Empty when it holds anything else.
std::vector<wxString> SwitchesIn(const wxString& argument)
{
    std::vector<wxString> found;
    for (const wxString& part : wxSplit(argument, ' ', '\0'))
    {
        if (part.empty())
            continue;
        const wxString asSwitch = AsSwitch(part);
        if (asSwitch.empty())
            return {};
        found.push_back(asSwitch);
    }
    return found;
}

// The lower-case ASCII letters that a code point is read as, a mask (bit 0
// for a): an ASCII letter as itself, another character as the letters of
// Lookalikes.h (generated from Unicode's confusables), else none.
std::uint32_t LettersOf(std::uint32_t code)
{
    if (code >= 'A' && code <= 'Z')
        return 1u << (code - 'A');
    if (code >= 'a' && code <= 'z')
        return 1u << (code - 'a');
    using namespace lookalikes;
    const std::uint32_t shift = kLengthBits + kSetBits;
    // The last run that begins at or before the code point.
    const std::uint32_t* const after =
        std::upper_bound(std::begin(kRuns), std::end(kRuns), (code << shift) | ((1u << shift) - 1));
    if (after == std::begin(kRuns))
        return 0;
    const std::uint32_t run = *(after - 1);
    const std::uint32_t offset = code - (run >> shift);
    if (offset > ((run >> kSetBits) & ((1u << kLengthBits) - 1)))
        return 0;
    return kLetterSets[(run & ((1u << kSetBits) - 1)) + offset];
}

// The code point that begins at `text[i]`, and its length in UTF-16 units;
// an unpaired surrogate stands for itself.
std::uint32_t CodePointAt(const std::wstring& text, size_t i, size_t& length)
{
    if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]))
    {
        length = 2;
        return 0x10000 + ((static_cast<std::uint32_t>(text[i]) - 0xD800) << 10) +
               (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
    }
    length = 1;
    return text[i];
}

// The letters that a text shows, one mask for each (see LettersOf): a
// character that is read as letters as those, else its compatibility
// decomposition (NFKD: a full-width letter as its ASCII letter, a dotted
// capital I as I and a combining dot, an accented letter as the letter and
// its accent) read the same way, character by character. Everything else is
// left out. Each character is read before it is decomposed, as one can
// decompose into something else (the lunate sigma "\u03F9", which looks like
// a C, into a sigma); one that cannot be decomposed (an unpaired surrogate)
// leaves the others read all the same.
std::vector<std::uint32_t> Letters(const wxString& argument)
{
    const std::wstring text = argument.ToStdWstring();
    std::vector<std::uint32_t> letters;
    for (size_t i = 0, length = 0; i < text.size(); i += length)
    {
        const std::uint32_t mask = LettersOf(CodePointAt(text, i, length));
        if (mask != 0)
        {
            letters.push_back(mask);
            continue;
        }
        // No character decomposes into more than 18.
        wchar_t decomposed[32];
        const int written =
            ::NormalizeString(NormalizationKD, &text[i], static_cast<int>(length), decomposed, 32);
        const std::wstring parts(decomposed, written > 0 ? static_cast<size_t>(written) : 0);
        for (size_t j = 0, partLength = 0; j < parts.size(); j += partLength)
            if (const std::uint32_t partMask = LettersOf(CodePointAt(parts, j, partLength)))
                letters.push_back(partMask);
    }
    return letters;
}

// The fewest edits (a letter added, left out or changed, or two neighbours
// swapped) that turn `name` into a run of `letters`, one that may begin and end
// anywhere in them: 0 when they contain the name. A run can be at most two
// letters shorter than the name to be within two edits of it, so letters much
// shorter than a name are never close to it.
size_t EditsToARun(const std::string& name, const std::vector<std::uint32_t>& letters)
{
    // Whether the name's letter `n` is one that `letters[j]` is read as.
    const auto reads = [&](size_t n, size_t j) { return (letters[j] >> (name[n] - 'a')) & 1u; };
    // edits[i][j]: the fewest that turn the name's first i letters into a run
    // of letters that ends before letters[j]. The first row is 0 throughout:
    // a run may begin anywhere.
    std::vector<std::vector<size_t>> edits(name.size() + 1, std::vector<size_t>(letters.size() + 1, 0));
    for (size_t i = 0; i <= name.size(); ++i)
        edits[i][0] = i;
    for (size_t i = 1; i <= name.size(); ++i)
        for (size_t j = 1; j <= letters.size(); ++j)
        {
            edits[i][j] = std::min({edits[i - 1][j] + 1, edits[i][j - 1] + 1,
                                    edits[i - 1][j - 1] + (reads(i - 1, j - 1) ? 0 : 1)});
            if (i > 1 && j > 1 && reads(i - 1, j - 2) && reads(i - 2, j - 1))
                edits[i][j] = std::min(edits[i][j], edits[i - 2][j - 2] + 1);
        }
    // The run may end anywhere.
    return *std::min_element(edits[name.size()].begin(), edits[name.size()].end());
}

// Whether an argument's letters contain a switch name, or come within two
// edits of containing one. Every part of an argument (what blanks, "=", ",",
// ":" or ";" separate) has its letters in one run of the argument's, so this
// also finds a name in any of its parts.
bool ComesClose(const wxString& argument)
{
    const std::vector<std::uint32_t> letters = Letters(argument);
    for (const char* name : kNames)
        if (EditsToARun(name, letters) <= kCloseEdits)
            return true;
    return false;
}
} // namespace

std::wstring ForInstallation(const sChoices& choices)
{
    std::wstring parameters = L"-" + wxString(kInstallGlobal).ToStdWstring();
    if (choices.usbDriver)
        parameters += L" -" + wxString(kUsbDriver).ToStdWstring();
    if (choices.desktopIcon)
        parameters += L" -" + wxString(kDesktopIcon).ToStdWstring();
    return parameters;
}

std::wstring ForDriverSetup()
{
    return L"-" + wxString(kInstallDriver).ToStdWstring();
}

std::wstring ForReport(const std::wstring& channel)
{
    return kReportPrefix + channel;
}

sCommandLine Read(const std::vector<wxString>& arguments)
{
    sCommandLine line;
    std::vector<wxString> found;
    std::optional<wxString> report;
    for (const wxString& argument : arguments)
    {
        const std::wstring text = argument.ToStdWstring();
        if (!report && text.compare(0, kReportPrefix.size(), kReportPrefix) == 0 &&
            names::IsUniqueName(text.substr(kReportPrefix.size())))
        {
            report = argument;
            continue;
        }
        const std::vector<wxString> switches = SwitchesIn(argument);
        if (switches.empty())
            line.others.push_back(argument);
        found.insert(found.end(), switches.begin(), switches.end());
    }
    const auto given = [&](const char* name) {
        return std::any_of(found.begin(), found.end(), [&](const wxString& it) { return it.Mid(1) == name; });
    };
    if (given(kInstallGlobal))
    {
        line.mode = eMode::kInstallGlobal;
        line.choices.allUsers = true;
        line.choices.usbDriver = given(kUsbDriver);
        line.choices.desktopIcon = given(kDesktopIcon);
    }
    else if (given(kInstallDriver))
        line.mode = eMode::kInstallDriver;
    // The channel only beside the switch that the window's re-launch passes
    // with it; anywhere else it is an argument like any other.
    if (report && line.mode != eMode::kWindow)
        line.reportChannel = report->ToStdWstring().substr(kReportPrefix.size());
    else if (report)
        line.others.insert(line.others.begin(), *report);
    for (const wxString& other : line.others)
        if (line.mode != eMode::kInstallGlobal || ComesClose(other) || other.StartsWith(kReportPrefix))
        {
            line.refused = other;
            break;
        }
    return line;
}
} // namespace switches
