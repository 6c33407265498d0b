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

// Dashes and slashes that documents, web pages and other character sets put
// where "-" or "/" was meant: hyphen, en dash, em dash, minus sign, full-width
// hyphen-minus and solidus.
bool LooksLikePrefix(wxUniChar c)
{
    const wxUniChar::value_type value = c.GetValue();
    return IsPrefix(c) || value == 0x2010 || value == 0x2013 || value == 0x2014 || value == 0x2212 ||
           value == 0xFF0D || value == 0xFF0F;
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

bool IsMangled(const wxString& argument)
{
    if (!AsSwitch(argument).empty())
        return false;
    size_t prefix = 0;
    while (prefix < argument.length() && LooksLikePrefix(argument[prefix]))
        ++prefix;
    if (prefix == 0)
        return false;
    for (const char* name : kNames)
        if (argument.Mid(prefix, std::strlen(name)).IsSameAs(name, false))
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
    if (IsMangled(argument.Strip(wxString::leading)))
        return true;
    for (const wxString& part : wxSplit(argument, ' ', '\0'))
        if (IsMangled(part))
            return true;
    return false;
}
} // namespace switches
