#include "Switches.h"

#include "Names.h"

#include <wx/arrstr.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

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

// A text's compatibility decomposition (NFKD): a full-width letter as its
// ASCII letter, a dotted capital I as I and a combining dot. The text as it
// is where it cannot be decomposed (an unpaired surrogate).
std::wstring Decomposed(const std::wstring& text)
{
    if (text.empty())
        return text;
    const int length = static_cast<int>(text.size());
    const int estimate = ::NormalizeString(NormalizationKD, text.c_str(), length, nullptr, 0);
    if (estimate <= 0)
        return text;
    std::wstring decomposed(static_cast<size_t>(estimate), L'\0');
    const int written = ::NormalizeString(NormalizationKD, text.c_str(), length, &decomposed[0], estimate);
    if (written <= 0)
        return text;
    decomposed.resize(static_cast<size_t>(written));
    return decomposed;
}

// The ASCII letters of a text once decomposed, in lower case; everything else
// left out.
std::string Letters(const wxString& text)
{
    std::string letters;
    for (const wchar_t c : Decomposed(text.ToStdWstring()))
    {
        if (c >= L'A' && c <= L'Z')
            letters += static_cast<char>(c - L'A' + L'a');
        else if (c >= L'a' && c <= L'z')
            letters += static_cast<char>(c);
    }
    return letters;
}

// The edits (a letter added, left out or changed, or two neighbours swapped)
// that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
        {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

bool ComesCloseToAName(const wxString& text)
{
    const std::string letters = Letters(text);
    for (const char* name : kNames)
        if (letters.compare(0, std::strlen(name), name) == 0 || EditDistance(letters, name) <= kCloseEdits)
            return true;
    return false;
}

bool ComesClose(const wxString& argument)
{
    if (ComesCloseToAName(argument))
        return true;
    for (const wxString& part : wxSplit(argument, ' ', '\0'))
        if (ComesCloseToAName(part))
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
    for (const wxString& argument : arguments)
    {
        const std::wstring text = argument.ToStdWstring();
        if (text.compare(0, kReportPrefix.size(), kReportPrefix) == 0 &&
            names::IsUniqueName(text.substr(kReportPrefix.size())))
        {
            line.reportChannel = text.substr(kReportPrefix.size());
            continue;
        }
        const std::vector<wxString> found = SwitchesIn(argument);
        if (found.empty())
            line.others.push_back(argument);
        line.switches.insert(line.switches.end(), found.begin(), found.end());
    }
    const bool unattended = std::any_of(line.switches.begin(), line.switches.end(),
                                        [](const wxString& found) { return found.Mid(1) == kInstallGlobal; });
    for (const wxString& other : line.others)
        if (!unattended || ComesClose(other))
        {
            line.refused = other;
            break;
        }
    return line;
}
} // namespace switches
