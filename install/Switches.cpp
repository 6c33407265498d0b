#include "Switches.h"

#include "Names.h"

#include <wx/arrstr.h>

#include <windows.h>

#include <algorithm>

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

// Letters of other scripts and forms that look like the ASCII letters of the
// switch names, with the letters they can be taken for: Cyrillic, Greek and
// Armenian letters, Latin small capitals and dotless forms. Written after
// Unicode's confusables data (confusables.txt of UTS #39, "Unicode Security
// Mechanisms"); a few that only look alike in common fonts are here too
// (Cyrillic ve, pe and te as b, n and t), as refusing them costs nothing.
const struct
{
    wchar_t lookalike;
    char letter;
} kLookalikes[] = {
    {L'\u0131', 'i'}, {L'\u0185', 'b'}, {L'\u0196', 'l'}, {L'\u01C0', 'l'}, {L'\u0237', 'j'},
    {L'\u0251', 'a'}, {L'\u0261', 'g'}, {L'\u0262', 'g'}, {L'\u0269', 'i'}, {L'\u026A', 'i'},
    {L'\u0274', 'n'}, {L'\u0280', 'r'}, {L'\u028B', 'u'}, {L'\u0299', 'b'}, {L'\u029F', 'l'},
    {L'\u0391', 'a'}, {L'\u0392', 'b'}, {L'\u0395', 'e'}, {L'\u0396', 'z'}, {L'\u0397', 'h'},
    {L'\u0399', 'i'}, {L'\u039A', 'k'}, {L'\u039C', 'm'}, {L'\u039D', 'n'}, {L'\u039F', 'o'},
    {L'\u03A1', 'p'}, {L'\u03A4', 't'}, {L'\u03A5', 'y'}, {L'\u03A7', 'x'}, {L'\u03B1', 'a'},
    {L'\u03B3', 'y'}, {L'\u03B5', 'e'}, {L'\u03B9', 'i'}, {L'\u03BA', 'k'}, {L'\u03BD', 'v'},
    {L'\u03BF', 'o'}, {L'\u03C1', 'p'}, {L'\u03C2', 'c'}, {L'\u03C3', 'o'}, {L'\u03C4', 't'},
    {L'\u03C5', 'u'}, {L'\u03C7', 'x'}, {L'\u03F2', 'c'}, {L'\u03F3', 'j'}, {L'\u03F9', 'c'},
    {L'\u0405', 's'}, {L'\u0406', 'i'}, {L'\u0408', 'j'}, {L'\u0410', 'a'}, {L'\u0412', 'b'},
    {L'\u0415', 'e'}, {L'\u041A', 'k'}, {L'\u041C', 'm'}, {L'\u041D', 'h'}, {L'\u041E', 'o'},
    {L'\u0420', 'p'}, {L'\u0421', 'c'}, {L'\u0422', 't'}, {L'\u0423', 'y'}, {L'\u0425', 'x'},
    {L'\u042C', 'b'}, {L'\u0430', 'a'}, {L'\u0432', 'b'}, {L'\u0433', 'r'}, {L'\u0435', 'e'},
    {L'\u043A', 'k'}, {L'\u043C', 'm'}, {L'\u043D', 'h'}, {L'\u043E', 'o'}, {L'\u043F', 'n'},
    {L'\u0440', 'p'}, {L'\u0441', 'c'}, {L'\u0442', 't'}, {L'\u0443', 'y'}, {L'\u0445', 'x'},
    {L'\u044C', 'b'}, {L'\u0455', 's'}, {L'\u0456', 'i'}, {L'\u0458', 'j'}, {L'\u0461', 'w'},
    {L'\u0474', 'v'}, {L'\u0475', 'v'}, {L'\u04AE', 'y'}, {L'\u04AF', 'y'}, {L'\u04BA', 'h'},
    {L'\u04BB', 'h'}, {L'\u04BD', 'e'}, {L'\u04C0', 'i'}, {L'\u04CF', 'l'}, {L'\u0500', 'd'},
    {L'\u0501', 'd'}, {L'\u050C', 'g'}, {L'\u050D', 'g'}, {L'\u051A', 'q'}, {L'\u051B', 'q'},
    {L'\u051C', 'w'}, {L'\u051D', 'w'}, {L'\u0566', 'q'}, {L'\u0570', 'h'}, {L'\u0578', 'n'},
    {L'\u057D', 'u'}, {L'\u0581', 'g'}, {L'\u0585', 'o'}, {L'\u1D00', 'a'}, {L'\u1D04', 'c'},
    {L'\u1D05', 'd'}, {L'\u1D07', 'e'}, {L'\u1D0B', 'k'}, {L'\u1D0F', 'o'}, {L'\u1D18', 'p'},
    {L'\u1D1B', 't'}, {L'\u1D1C', 'u'}, {L'\u1D20', 'v'}, {L'\uA731', 's'},
};

// The text with each lookalike replaced by its ASCII letter.
std::wstring WithLookalikesReplaced(std::wstring text)
{
    for (wchar_t& c : text)
        for (const auto& entry : kLookalikes)
            if (c == entry.lookalike)
                c = static_cast<wchar_t>(entry.letter);
    return text;
}

// A text's compatibility decomposition (NFKD): a full-width letter as its
// ASCII letter, a dotted capital I as I and a combining dot, an accented
// letter as the letter and its accent. Character by character, so that one
// that cannot be decomposed (an unpaired surrogate) stays as it is and leaves
// the others decomposed all the same.
std::wstring Decomposed(const std::wstring& text)
{
    std::wstring decomposed;
    for (size_t i = 0; i < text.size();)
    {
        const size_t length =
            IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        // No character decomposes into more than 18.
        wchar_t buffer[32];
        const int written =
            ::NormalizeString(NormalizationKD, &text[i], static_cast<int>(length), buffer, 32);
        if (written > 0)
            decomposed.append(buffer, static_cast<size_t>(written));
        else
            decomposed.append(text, i, length);
        i += length;
    }
    return decomposed;
}

// The letters that a text shows, as ASCII letters in lower case: its
// lookalikes replaced, decomposed, and its lookalikes replaced again (a
// decomposition can give one, and one can decompose into something else:
// the lunate sigma "\u03F9" into a sigma); everything else left out.
std::string Letters(const wxString& text)
{
    std::string letters;
    for (const wchar_t c : WithLookalikesReplaced(Decomposed(WithLookalikesReplaced(text.ToStdWstring()))))
    {
        if (c >= L'A' && c <= L'Z')
            letters += static_cast<char>(c - L'A' + L'a');
        else if (c >= L'a' && c <= L'z')
            letters += static_cast<char>(c);
    }
    return letters;
}

// The fewest edits (a letter added, left out or changed, or two neighbours
// swapped) that turn `name` into a run of `letters`, one that may begin and end
// anywhere in them: 0 when they contain the name. A run can be at most two
// letters shorter than the name to be within two edits of it, so letters much
// shorter than a name are never close to it.
size_t EditsToARun(const std::string& name, const std::string& letters)
{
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
                                    edits[i - 1][j - 1] + (name[i - 1] != letters[j - 1])});
            if (i > 1 && j > 1 && name[i - 1] == letters[j - 2] && name[i - 2] == letters[j - 1])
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
    const std::string letters = Letters(argument);
    for (const char* name : kNames)
        if (EditsToARun(name, letters) <= kCloseEdits)
            return true;
    return false;
}
} // namespace

std::wstring ForInstallation(bool usbDriver, bool desktopIcon)
{
    std::wstring parameters = L"-" + wxString(kInstallGlobal).ToStdWstring();
    if (usbDriver)
        parameters += L" -" + wxString(kUsbDriver).ToStdWstring();
    if (desktopIcon)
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
        const std::vector<wxString> found = SwitchesIn(argument);
        if (found.empty())
            line.others.push_back(argument);
        line.switches.insert(line.switches.end(), found.begin(), found.end());
    }
    const auto given = [&](const char* name)
    {
        return std::any_of(line.switches.begin(), line.switches.end(),
                           [name](const wxString& found) { return found.Mid(1) == name; });
    };
    const bool unattended = given(kInstallGlobal);
    // The channel only beside the switch that the window's re-launch passes
    // with it; anywhere else it is an argument like any other.
    if (report && (unattended || given(kInstallDriver)))
        line.reportChannel = report->ToStdWstring().substr(kReportPrefix.size());
    else if (report)
        line.others.insert(line.others.begin(), *report);
    for (const wxString& other : line.others)
        if (!unattended || ComesClose(other) || other.StartsWith(kReportPrefix))
        {
            line.refused = other;
            break;
        }
    return line;
}
} // namespace switches
