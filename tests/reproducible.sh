#!/usr/bin/env bash
# Builds the installer twice, in two folders and at two different times, with
# the same SOURCE_DATE_EPOCH, and compares the two byte for byte.
# Usage: reproducible.sh SOURCE_DIR WORK_DIR WX_PREFIX
set -euo pipefail
source_dir=$1 work=$2 wx_prefix=$3
export SOURCE_DATE_EPOCH=1700000000
rm -rf "$work"
for build in "$work/first" "$work/second-build-elsewhere"; do
  bash "$source_dir/scripts/build-installer.sh" "$build" "$wx_prefix"
  sleep 2
done
if ! cmp "$work/first/VELK-360-Setup.exe" "$work/second-build-elsewhere/VELK-360-Setup.exe"; then
  echo "FAIL: the two builds differ" >&2
  exit 1
fi
echo "reproducible: $(sha256sum "$work/first/VELK-360-Setup.exe" | cut -d' ' -f1)"
