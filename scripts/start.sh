#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer under Wine in the
# prefix build/wine/start. Without arguments it opens the installer's window:
# on the current display when there is one, otherwise under Xvfb, where it
# saves a screenshot of the window and prints its path. Arguments are passed
# to the installer; after an unattended run (-installglobal) this script lists
# what was installed where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

export WINEPREFIX="$PWD/build/wine/start"
source scripts/wine-env.sh
[ -f "$WINEPREFIX/system.reg" ] || bash scripts/new-wine-prefix.sh "$WINEPREFIX"

installer="$PWD/build/VELK-360-Setup.exe"
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec wine "$installer"
  fi
  shot="$PWD/build/screenshots/start.png"
  mkdir -p "$(dirname "$shot")"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wine "$1" &
    wine build/tests/velk_window_probe.exe "VELK-360 1.09 Software Installer" 30000 >/dev/null
    sleep 1
    import -window root "$2"
    wineserver -k' _ "$installer" "$shot"
  echo "No display: the installer's window ran under Xvfb; screenshot: $shot"
  exit 0
fi

status=0
wine "$installer" "$@" || status=$?
wineserver -w
echo "VELK-360-Setup.exe $* ended with exit code $status"
c="$WINEPREFIX/drive_c"
user=$(id -un)
for f in "$c/Program Files/VELK-360/VELK-360.exe" \
         "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/VELK-360.lnk" \
         "$c/users/Public/Desktop/VELK-360.lnk" \
         "$c/users/$user/AppData/Local/Programs/VELK-360/VELK-360.exe" \
         "$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VELK-360.lnk" \
         "$c/users/$user/Desktop/VELK-360.lnk" \
         "$c/users/$user/Temp/CDM212364_Setup.exe"; do
  if [ -e "$f" ]; then echo "installed: $f ($(stat -c %s "$f") bytes)"; fi
done
exit "$status"
