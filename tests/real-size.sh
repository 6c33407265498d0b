#!/usr/bin/env bash
# Builds an installer around inputs of the real sizes (synthetic, seeded data),
# installs with it under Wine and compares both installed files byte for byte.
# The driver setup is the stand-in padded with data to the real size, so that
# it still runs (a file that is no program would make the shell show an error).
# Usage: real-size.sh SOURCE_DIR WORK_DIR WX_PREFIX STANDIN_DRIVER
set -euo pipefail
source_dir=$1 work=$2 wx_prefix=$3 standin=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work"
perl "$source_dir/scripts/make-sample-file.pl" 9529376 360 "$work/VELK-360.exe"
padding=$((2264632 - $(stat -c %s "$standin")))
perl "$source_dir/scripts/make-sample-file.pl" "$padding" 212 "$work/padding"
cat "$standin" "$work/padding" >"$work/CDM212364_Setup.exe"
bash "$source_dir/scripts/build-installer.sh" "$work/build" "$wx_prefix" \
  -DVELK_APP_EXE="$work/VELK-360.exe" -DVELK_DRIVER_SETUP="$work/CDM212364_Setup.exe"
grep -q 'kApplicationSize = 9529376;' "$work/build/payload/PayloadSizes.h" || fail "application size constant"
grep -q 'kDriverSetupImageSize = 2264632;' "$work/build/payload/PayloadSizes.h" || fail "driver size constant"

bash "$source_dir/scripts/wine-test.sh" "$work/build/VELK-360-Setup.exe" -installglobal -usbdriver ||
  fail "installer exit code $?"
c="$VELK_WINE_ROOT/prefixes/$VELK_TEST_NAME/drive_c"
cmp "$c/Program Files/VELK-360/VELK-360.exe" "$work/VELK-360.exe" || fail "program file differs"
# For all users the driver setup goes into a protected folder of its own.
setups=("$c/users/$(id -un)/Temp/VELK-360-"*/CDM212364_Setup.exe)
[ ${#setups[@]} = 1 ] && [ -f "${setups[0]}" ] || fail "driver setup file not written"
cmp "${setups[0]}" "$work/CDM212364_Setup.exe" || fail "driver setup file differs"
grep -q 'CDM212364_Setup.exe' "$(dirname "${setups[0]}")/CDM212364_Setup.log" || fail "driver setup did not run"
echo "real-size installation verified"
