#include "Switches.h"

#include <wx/arrstr.h>

#include <cstring>

namespace switches
{
namespace
{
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

// The ASCII letters of a text, in lower case; everything else left out.
std::string Letters(const wxString& text)
{
    std::string letters;
    for (const wxUniChar c : text)
    {
        const wxUniChar::value_type value = c.GetValue();
        if (value >= 'A' && value <= 'Z')
            letters += static_cast<char>(value - 'A' + 'a');
        else if (value >= 'a' && value <= 'z')
            letters += static_cast<char>(value);
    }
    return letters;
}

bool SpellsAName(const wxString& text)
{
    const std::string letters = Letters(text);
    for (const char* name : kNames)
        if (letters.compare(0, std::strlen(name), name) == 0)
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

std::vector<wxString> In(const wxString& argument)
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

bool LooksLikeASwitch(const wxString& argument)
{
    if (SpellsAName(argument))
        return true;
    for (const wxString& part : wxSplit(argument, ' ', '\0'))
        if (SpellsAName(part))
            return true;
    return false;
}
} // namespace switches
