#!/usr/bin/env bash
# DLLs planted beside the installer, as in a downloads folder: a copy of the
# installer shares its folder with a DLL named like each DLL it may load, each
# of which leaves "<name>.loaded" when loaded. Wine normally prefers its own
# built-in DLLs; the override below makes it prefer a native DLL found on the
# search path, as Windows does, so that a search that reaches the installer's
# folder shows.
# Left out, because Wine cannot show them: the Known DLLs that the installer
# imports (kernel32, user32, gdi32, advapi32, msvcrt, ole32, oleaut32, shell32,
# shlwapi), which Windows always takes from its system folder but Wine loads
# from anywhere once forced native; and DLLs that Wine's own system DLLs import
# at load time, before any code of the installer runs (version, imm32, shcore,
# uxtheme), which Windows resolves for its system DLLs from the system folder.
# For those the import table is checked instead (installer_file).
# Usage: planted-dlls.sh INSTALLER PLANTED_DLL PROBE WORK_DIR
set -euo pipefail
installer=$1 planted=$2 probe=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

names="comctl32 comdlg32 dwmapi msimg32 normaliz oleacc propsys usp10 winmm winspool"
rm -rf "$work"
mkdir -p "$work"
cp "$installer" "$work/VELK-360-Setup.exe"
for name in $names; do cp "$planted" "$work/$name.dll"; done
source "$(dirname "$0")/../scripts/wine-env.sh"
source "$(dirname "$0")/../scripts/facts.sh"
use_test_prefix planted-dlls
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(echo $names | tr ' ' ',')=n,b"

status=0
# Another installer's switch, which the installer reads (NORMALIZ) before it
# ignores it.
timeout -k 5 60 wine "$work/VELK-360-Setup.exe" -installglobal -desktopicon /S || status=$?
[ "$status" != 124 ] || fail "unattended installation still running after 60 s; ended"
[ "$status" = 0 ] || fail "unattended installation ended with $status"
wine "$work/VELK-360-Setup.exe" &
window=$(wine "$probe" "$VELK_TITLE" 30000 | head -n 1)
wineserver -k || true
[[ "$window" == client* ]] || fail "window mode did not start: $window"

loaded=$(cd "$work" && ls -- *.loaded 2>/dev/null || true)
[ -z "$loaded" ] || fail "planted DLLs were loaded: $loaded"
echo "no planted DLL was loaded (unattended and window mode)"
