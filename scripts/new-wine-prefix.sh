#!/usr/bin/env bash
# Makes a new Wine prefix at $1. Wine links the user's Desktop, Documents and
# similar folders to the Unix home folder; they become plain folders here, so
# that nothing the installer writes leaks out of the prefix.
set -euo pipefail
prefix=$1
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$prefix"
mkdir -p "$prefix"
wineboot -i
wineserver -w
test -f "$prefix/system.reg"
for folder in "$prefix"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then
    rm "$folder"
    mkdir "$folder"
  fi
done
