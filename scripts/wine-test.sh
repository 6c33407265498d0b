#!/usr/bin/env bash
# Runs one Windows program under Wine in a prefix of its own, a fresh copy of
# the test run's template named by VELK_TEST_NAME, at the resolution
# VELK_TEST_DPI where that is set. Used as CMake's cross-compiling emulator
# and by the tests' scripts.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
use_test_prefix "${VELK_TEST_NAME:-adhoc-$$}"
if [ -n "${VELK_TEST_DPI:-}" ]; then
  run_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$VELK_TEST_DPI" /f >/dev/null
fi
run_wine "$@"
