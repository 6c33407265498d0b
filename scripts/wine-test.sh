#!/usr/bin/env bash
# Runs one Windows program under Wine in a prefix of its own, a fresh copy of
# the test run's template named by VELK_TEST_NAME. Used as CMake's
# cross-compiling emulator and by the tests' scripts.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
use_test_prefix "${VELK_TEST_NAME:-adhoc-$$}"
run_wine "$@"
