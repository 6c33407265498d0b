#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer under Wine in the
# prefix build/wine/start.
#   start.sh                     opens the installer's window: on the current
#                                display, or, when there is none, under Xvfb,
#                                saving a picture of the window whose path it
#                                prints (build/screenshots/start.png)
#   start.sh --screenshot [FILE] the same picture under Xvfb, whatever the
#                                display (default build/screenshots/installer-window.png)
#   start.sh --docs-picture      the same picture as the documentation's
#                                docs/installer-window.png, which it replaces
#   start.sh SWITCHES ...        passes the switches to the installer; after it
#                                has ended, lists what was installed where and
#                                says how often the driver setup stand-in has
#                                run in this prefix
# Only --docs-picture changes a file of the checkout.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
shot=
if [ "${1:-}" = --screenshot ]; then
  shot=$PWD/build/screenshots/installer-window.png
  [ $# -lt 2 ] || shot=$(cd "$caller" && realpath -m -- "$2")
  set --
elif [ "${1:-}" = --docs-picture ]; then
  shot=$PWD/docs/installer-window.png
  set --
elif [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
  shot=$PWD/build/screenshots/start.png
fi
bash scripts/build.sh

export WINEPREFIX="$PWD/build/wine/start"
source scripts/wine-env.sh
source scripts/facts.sh
[ -f "$WINEPREFIX/system.reg" ] || bash scripts/new-wine-prefix.sh "$WINEPREFIX"
installer="$PWD/build/$VELK_INSTALLER_FILE"

if [ -n "$shot" ]; then
  mkdir -p "$(dirname "$shot")"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wine "$1" &
    client=$(wine build/tests/velk_window_probe.exe "$2" 30000 | head -n 1 | tr -d "\r")
    read -r _ l t r b _ <<<"$client"
    sleep 1
    import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$3"
    wineserver -k' _ "$installer" "$VELK_TITLE" "$shot"
  echo "The installer's window ran under Xvfb; picture of it: $shot"
  exit 0
fi
if [ $# -eq 0 ]; then
  exec wine "$installer"
fi

status=0
wine "$installer" "$@" || status=$?
wineserver -w
echo "$VELK_INSTALLER_FILE $* ended with exit code $status"
velk_installed_paths "$WINEPREFIX/drive_c"
for f in "$VELK_ALL_PROGRAM" "$VELK_ALL_START_MENU" "$VELK_ALL_DESKTOP" \
         "$VELK_USER_PROGRAM" "$VELK_USER_START_MENU" "$VELK_USER_DESKTOP"; do
  if [ -e "$f" ]; then echo "installed: $f ($(stat -c %s "$f") bytes)"; fi
done
log="$VELK_SYSTEM_TEMP/$VELK_STANDIN_LOG_FILE"
if [ -e "$log" ]; then
  echo "driver setup stand-in ran: $(grep -c '^ran ' "$log") time(s) in this prefix, see $log"
else
  echo "driver setup stand-in ran: never in this prefix"
fi
exit "$status"
