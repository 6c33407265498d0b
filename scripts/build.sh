#!/usr/bin/env bash
# Installs what is missing, configures the 'windows' preset and builds.
# Quick when everything is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."
wx_prefix=$(bash scripts/setup.sh)
if [ ! -f build/CMakeCache.txt ] || ! grep -qx "VELK_WX_PREFIX:PATH=$wx_prefix" build/CMakeCache.txt; then
  cmake --preset windows -DVELK_WX_PREFIX="$wx_prefix" "$@" >/dev/null
fi
cmake --build --preset windows
