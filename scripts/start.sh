#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer under Wine in the
# prefix build/wine/start: on the current display, or else under Xvfb with a
# screenshot. Extra arguments are passed to the installer; with -installglobal
# it installs without a window and this script lists what was installed where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

export WINEPREFIX="$PWD/build/wine/start"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export LC_ALL=C.UTF-8
[ -f "$WINEPREFIX/system.reg" ] || bash scripts/new-wine-prefix.sh "$WINEPREFIX"

installer="$PWD/build/VELK-360-Setup.exe"
if [ $# -eq 0 ]; then
  set -- -installglobal -desktopicon -usbdriver
fi

status=0
wine "$installer" "$@" || status=$?
wineserver -w
echo "VELK-360-Setup.exe $* ended with exit code $status"
c="$WINEPREFIX/drive_c"
for f in "$c/Program Files/VELK-360/VELK-360.exe" \
         "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/VELK-360.lnk" \
         "$c/users/Public/Desktop/VELK-360.lnk" \
         "$c/users/$(id -un)/Temp/CDM212364_Setup.exe"; do
  [ -e "$f" ] && echo "installed: $f ($(stat -c %s "$f") bytes)"
done
exit "$status"
