#!/usr/bin/env bash
# Runs a command with VELK_SMALL_DISK naming a nearly full file system (a
# tmpfs of 1 MiB with 8 KiB left free), unmounted afterwards. Where no file
# system can be mounted (not root, no permission), the command does not run
# and the exit code is 77, which ctest reports as a skipped test.
# Usage: small-disk.sh COMMAND [ARGUMENTS ...]
set -euo pipefail
disk=$(mktemp -d)
if ! mount -t tmpfs -o size=1m velk-small-disk "$disk" 2>/dev/null; then
  rmdir "$disk"
  echo "small-disk: cannot mount a file system here; skipped" >&2
  exit 77
fi
trap 'umount "$disk"; rmdir "$disk"' EXIT
free=$(($(stat -f -c '%a * %S' "$disk")))
head -c $((free - 8192)) /dev/zero >"$disk/filler"
export VELK_SMALL_DISK=$disk
"$@"
