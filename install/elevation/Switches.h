// The installer's switches, named in this one place, and the one reader of a
// command line, which alone parses it: for the command line that starts the
// installer and for the re-launches that build one.
#pragma once

#include "Choices.h"

#include <wx/string.h>

#include <optional>
#include <string>
#include <vector>

namespace switches
{
// The names.
inline const char* const kInstallGlobal = "installglobal";
inline const char* const kUsbDriver = "usbdriver";
inline const char* const kDesktopIcon = "desktopicon";
// Only the driver setup step, for an installation for the current user.
inline const char* const kInstallDriver = "installdriver";
inline const char* const kNames[] = {kInstallGlobal, kUsbDriver, kDesktopIcon, kInstallDriver};

// The parameters of the elevated installation for all users:
// "-installglobal", then " -usbdriver" and " -desktopicon" as chosen.
std::wstring ForInstallation(const sChoices& choices);
// The parameters of the elevated driver setup step: "-installdriver".
std::wstring ForDriverSetup();
// The argument that names the report channel to an elevated copy
// (cReportChannel): "-report=" and the channel's name.
std::wstring ForReport(const std::wstring& channel);

// What a command line asks the installer to do.
enum class eMode
{
    // Show the window (no -installglobal, no -installdriver).
    kWindow,
    // Install for all users without a window (-installglobal, which counts
    // where -installdriver is given too).
    kInstallGlobal,
    // Run the driver setup step alone without a window (-installdriver).
    kInstallDriver,
};

// A command line as the installer reads it.
struct sCommandLine
{
    eMode mode = eMode::kWindow;
    // What -installglobal installs: for all users, with the driver setup and
    // the desktop shortcut where -usbdriver and -desktopicon ask for them.
    // Those two count in that mode alone.
    sChoices choices;
    // The arguments that are none of the switches: ignored, unless one is refused.
    std::vector<wxString> others;
    // The first argument that the installer refuses to run with.
    std::optional<wxString> refused;
    // The channel to report the outcome to, for an elevated copy that the
    // window's process started (ForReport).
    std::optional<std::wstring> reportChannel;
};

// Reads the arguments after the program's path. An argument is a switch when
// it is one of the names with "-" or "/" in front, in any case, or several
// such separated by blanks, as deployment tools pass them when they quote the
// whole parameter text ("/installglobal /usbdriver"). Any other argument is
// refused where no person can be waiting for the window: without
// -installglobal (a deployment that meant a switch would wait for ever), and
// with it when it comes close to a switch name (a typo, or a name inside
// other text, would install without what was asked for): its letters, with
// lookalikes of other scripts read as the ASCII letters they look like (by
// Unicode's confusables, scripts/make-lookalikes.py) and
// its compatibility forms folded (full-width letters, a dotted capital I, an
// accent), in lower case and every other character left out, contain a name
// or a run of letters within two edits of one (a letter added, left out,
// changed, or two neighbours swapped). The others are ignored. One
// "-report=" with a channel's name (ForReport) is taken only beside
// -installglobal or -installdriver, which the window's re-launch passes with
// it; anywhere else, and a second or malformed one, it is refused.
sCommandLine Read(const std::vector<wxString>& arguments);
} // namespace switches
