#!/usr/bin/env bash
# Makes the template Wine prefix that every test copies (once per test run).
# A program that crashes in a test ends at once with a non-zero exit code
# (the test program prints its backtrace itself); no debugger or crash dialog
# waits for a person. Processes that an earlier, stopped run left in its
# prefixes are ended.
set -euo pipefail
root=${VELK_WINE_ROOT:?VELK_WINE_ROOT names the folder of the test prefixes}
source "$(dirname "$0")/wine-env.sh"
# Whatever a run that was stopped left running in its prefixes (a new prefix
# at the same path would be theirs too) ends first.
for prefix in "$root"/prefixes/*/ "$root"/template/; do
  [ -f "$prefix/system.reg" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
done
rm -rf "$root"
bash "$(dirname "$0")/new-wine-prefix.sh" "$root/template"
# No debugger for crashes: Wine's would show a dialog, or, without it, end
# the crashed program with exit code 0, which would pass for a success.
WINEPREFIX="$root/template" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
  /v Debugger /t REG_SZ /d "" /f >/dev/null
# The tests' displays have no window manager: Wine would wait 2 s for one at
# every window that hides (and closes), for the manager to withdraw it.
# Unmanaged, its windows are placed and drawn as before, and nothing waits.
WINEPREFIX="$root/template" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
WINEPREFIX="$root/template" wineserver -w
