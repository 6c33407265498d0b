#!/usr/bin/env bash
# Runs a command with VELK_SMALL_DISK naming a nearly full file system (a
# tmpfs of 1 MiB with 8 KiB left free), unmounted afterwards. Where no file
# system can be mounted (not root, no permission), VELK_SMALL_DISK stays unset
# and the tests that need it say that they were skipped.
# Usage: small-disk.sh COMMAND [ARGUMENTS ...]
set -euo pipefail
disk=$(mktemp -d)
if mount -t tmpfs -o size=1m velk-small-disk "$disk" 2>/dev/null; then
  trap 'umount "$disk"; rmdir "$disk"' EXIT
  free=$(($(stat -f -c '%a * %S' "$disk")))
  head -c $((free - 8192)) /dev/zero >"$disk/filler"
  export VELK_SMALL_DISK=$disk
else
  rmdir "$disk"
  echo "small-disk: cannot mount a file system here; the full-disk case is skipped" >&2
fi
"$@"
