#!/usr/bin/env bash
# Starts the built installer under Wine in Xvfb, waits for its window and saves
# a picture of the window (default docs/installer-window.png).
# Needs a built tree (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/installer-window.png}")
mkdir -p "$(dirname "$output")"
export WINEPREFIX="$PWD/build/wine/screenshot"
source scripts/wine-env.sh
[ -f "$WINEPREFIX/system.reg" ] || bash scripts/new-wine-prefix.sh "$WINEPREFIX" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine build/VELK-360-Setup.exe &
  client=$(wine build/tests/velk_window_probe.exe "VELK-360 1.09 Software Installer" 30000 | head -n 1 | tr -d "\r")
  read -r _ l t r b _ <<<"$client"
  sleep 1
  import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$1"
  wineserver -k' _ "$output"
echo "$output"
