#!/usr/bin/env bash
# A damaged download: a copy of the installer whose embedded application has
# one wrong byte in its gzip trailer (the CRC-32). The unattended mode must
# refuse it with exit code 1 and install no program file.
# Usage: damaged-installer.sh INSTALLER GZIP_MEMBER WORK_DIR
set -euo pipefail
installer=$1 gz=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work"
copy="$work/VELK-360-Setup-damaged.exe"
cp "$installer" "$copy"
# Where the member lies in the program: found by 32 of its bytes that hold
# no line break or NUL (grep matches within lines).
needle="$work/needle"
for start in $(seq 23 64 100000); do
  dd if="$gz" of="$needle" bs=1 skip="$start" count=32 status=none
  [ "$(tr -d '\n\0' <"$needle" | wc -c)" = 32 ] && break
done
match=$(LC_ALL=C grep -obUaF -f "$needle" "$copy" | head -n 1 | cut -d: -f1 || true)
[ -n "$match" ] || fail "embedded gzip member not found"
offset=$((match - start))
cmp -s -n "$(stat -c %s "$gz")" -i "$offset:0" "$copy" "$gz" || fail "embedded member differs from $gz"
crc=$((offset + $(stat -c %s "$gz") - 8))
byte=$(od -An -tu1 -j "$crc" -N1 "$copy" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 0x5A)))" | dd of="$copy" bs=1 seek="$crc" conv=notrunc status=none

status=0
bash "$(dirname "$0")/../scripts/wine-test.sh" "$copy" -installglobal || status=$?
[ "$status" = 1 ] || fail "damaged installer ended with $status, not 1"
c="$VELK_WINE_ROOT/prefixes/$VELK_TEST_NAME/drive_c"
[ ! -e "$c/Program Files/VELK-360/VELK-360.exe" ] || fail "a damaged program file was installed"
[ -z "$(ls -A "$c/Program Files/VELK-360" 2>/dev/null)" ] || fail "files left in the program folder"
echo "damaged installer refused"
