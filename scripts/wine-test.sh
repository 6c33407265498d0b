#!/usr/bin/env bash
# Runs one Windows program under Wine in a prefix of its own: a fresh copy of
# the template prefix that the test run made (scripts/wine-prefix.sh), named by
# VELK_TEST_NAME. Used as CMake's cross-compiling emulator and by the tests'
# scripts. The prefix is kept after the run for inspection.
set -euo pipefail
root=${VELK_WINE_ROOT:?VELK_WINE_ROOT names the folder of the test prefixes}
name=${VELK_TEST_NAME:-adhoc-$$}
prefix="$root/prefixes/$name"

if [ "${VELK_REUSE_PREFIX:-0}" != 1 ] || [ ! -d "$prefix" ]; then
  rm -rf "$prefix"
  mkdir -p "$root/prefixes"
  cp -a "$root/template" "$prefix"
fi

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export LC_ALL=C.UTF-8
set +e
wine "$@"
status=$?
set -e
# Let the prefix's server and every process that the test started end before
# the next step looks at the files.
wineserver -w
exit $status
