#!/usr/bin/env bash
# Makes a new Wine prefix at $1. Wine links the user's Desktop, Documents and
# similar folders to the Unix home folder; they become plain folders here, so
# that nothing the installer writes leaks out of the prefix.
set -euo pipefail
prefix=$1
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$prefix"
mkdir -p "$prefix"
# wineboot's own messages (among them the missing 32-bit half of Wine, which
# nothing here needs) are shown only when it fails.
if ! wineboot -i >"$prefix.wineboot.log" 2>&1 || ! wineserver -w; then
  cat "$prefix.wineboot.log" >&2
  exit 1
fi
rm -f "$prefix.wineboot.log"
test -f "$prefix/system.reg"
for folder in "$prefix"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then
    rm "$folder"
    mkdir "$folder"
  fi
done
