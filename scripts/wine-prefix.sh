#!/usr/bin/env bash
# Makes the template Wine prefix that every test copies (run once per test run).
set -euo pipefail
root=${VELK_WINE_ROOT:?VELK_WINE_ROOT names the folder of the test prefixes}
rm -rf "$root"
mkdir -p "$root"
export WINEPREFIX="$root/template"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export LC_ALL=C.UTF-8
wineboot -i
wineserver -w
test -f "$WINEPREFIX/system.reg"
