// The installer's switches, named in this one place: for the command line
// that starts it and for the re-launches that build one.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace switches
{
// The names, as declared with the command-line parser and in this order.
inline const char* const kInstallGlobal = "installglobal";
inline const char* const kUsbDriver = "usbdriver";
inline const char* const kDesktopIcon = "desktopicon";
// Only the driver setup step, for an installation for the current user.
inline const char* const kInstallDriver = "installdriver";
inline const char* const kNames[] = {kInstallGlobal, kUsbDriver, kDesktopIcon, kInstallDriver};

// The parameters of the elevated installation for all users:
// "-installglobal", then " -usbdriver" and " -desktopicon" as chosen.
std::wstring ForInstallation(bool usbDriver, bool desktopIcon);
// The parameters of the elevated driver setup step: "-installdriver".
std::wstring ForDriverSetup();

// The switches in one command-line argument, each as declared with "-" or
// "/" in front: the argument itself, or several separated by blanks, as
// deployment tools pass them when they quote the whole parameter text
// ("/installglobal /usbdriver"). Empty when it holds anything else.
std::vector<wxString> In(const wxString& argument);
// Whether an argument that In() does not take still spells one of the
// switch names: its ASCII letters alone, in lower case, or those of one of
// its blank-separated parts, begin with a name. So a switch behind any other
// prefix ("--", a typographic dash, an invisible or a no-break space), with
// anything after it ("-installglobal=1", "/usbdriverX") or without a prefix
// is caught, whatever characters were put in.
bool LooksLikeASwitch(const wxString& argument);
} // namespace switches
