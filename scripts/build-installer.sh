#!/usr/bin/env bash
# Builds only the installer (and the stand-in application), without tests,
# in a build folder of its own: for builds around other inputs or in other
# places. Usage: build-installer.sh BUILD_DIR WX_PREFIX [CMAKE_ARGS ...]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$1 wx_prefix=$2
shift 2
cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DVELK_WX_PREFIX="$wx_prefix" -DVELK_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build "$build" --target VELK-360-Setup velk_standin_app -j 2 >/dev/null
