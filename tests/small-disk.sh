#!/usr/bin/env bash
# Runs a Windows program under Wine in a test prefix (named by VELK_TEST_NAME)
# whose system temporary folder, C:\windows\temp, is a nearly full file system
# (a tmpfs of 1 MiB with 8 KiB left free, holding only "filler"), and with
# VELK_SMALL_DISK naming that folder. Where no file system can be mounted (not
# root, no permission), the program does not run and the exit code is 77,
# which ctest reports as a skipped test.
# Usage: small-disk.sh PROGRAM [ARGUMENTS ...]
set -euo pipefail
source "$(dirname "$0")/../scripts/wine-env.sh"
use_test_prefix "${VELK_TEST_NAME:?}"
disk=$WINEPREFIX/drive_c/windows/temp
if ! mount -t tmpfs -o size=1m velk-small-disk "$disk" 2>/dev/null; then
  echo "small-disk: cannot mount a file system here; skipped" >&2
  exit 77
fi
trap 'wineserver -k 2>/dev/null || true; umount "$disk"' EXIT
free=$(($(stat -f -c '%a * %S' "$disk")))
head -c $((free - 8192)) /dev/zero >"$disk/filler"
export VELK_SMALL_DISK='C:\windows\temp'
run_wine "$@"
