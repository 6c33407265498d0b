#!/usr/bin/env bash
# Checks the built installer file itself: what it imports, its resources, the
# embedded images, its size without them, and that no path of the build
# machine is in it.
# Usage: check-installer.sh INSTALLER APP_INPUT DRIVER_INPUT [BUILD_PATH ...]
set -euo pipefail
installer=$1 app=$2 driver=$3
shift 3
build_paths=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../scripts/facts.sh"

# Imported at load time only: DLLs that Windows always takes from its system
# folder (Known DLLs, and the common controls, bound side by side by the
# manifest). Nothing of ours, of the compiler's run time or of wx; VERSION,
# OLEACC and NORMALIZ are delay-loaded.
system_dlls="advapi32 comctl32 gdi32 kernel32 msvcrt ntdll ole32 oleaut32 shell32 shlwapi user32"
headers=$(x86_64-w64-mingw32-objdump -p "$installer")
imports=$(echo "$headers" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no import table read"
for dll in $imports; do
  name=${dll%.dll}
  [[ " $system_dlls " == *" $name "* || " $system_dlls " == *" $dll "* ]] || fail "imports $dll"
done
echo "imports: $(echo $imports)"

[[ "$headers" == *"file format pei-x86-64"* ]] || fail "not a 64-bit PE file"
[[ "$headers" =~ Subsystem[[:space:]]+00000002 ]] || fail "not a GUI subsystem program"
[[ "$(x86_64-w64-mingw32-objdump -h "$installer")" == *.debug* ]] && fail "not stripped"

# Resources: MAINICON is the first icon group; one manifest, id 1; no version.
resources=$(wrestool -l "$installer")
# (Variables, not pipes into grep -q: an early grep exit would fail the pipe.)
first_group=$(echo "$resources" | sed -n 's/.*--type=14 --name=\([^ ]*\).*/\1/p' | head -n 1)
[ "$first_group" = "'MAINICON'" ] || fail "first icon group is $first_group"
[ "$(echo "$resources" | grep -c -- '--type=24')" = 1 ] || fail "not exactly one manifest"
echo "$resources" | grep -q -- "--type=24 --name=1 " || fail "manifest is not id 1"
echo "$resources" | grep -q -- '--type=16 ' && fail "has a version resource"
manifest=$(wrestool -x --raw --type=24 --name=1 "$installer")
for text in 'level="asInvoker"' 'uiAccess="false"' 'name="Microsoft.Windows.Common-Controls"' \
            'publicKeyToken="6595b64144ccf1df"' '>true</dpiAware>' \
            e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
            4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
            8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  [[ "$manifest" == *"$text"* ]] || fail "manifest lacks $text"
done

# The icon group: 16, 32, 64 and 256 pixels, 32 bits, each a DIB (no PNG).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wrestool -x --raw --type=14 --name=MAINICON "$installer" >"$work/group.bin"
sizes=$(od -An -tu1 -j4 -N2 "$work/group.bin" | awk '{print $1 + 256 * $2}')
[ "$sizes" = 4 ] || fail "MAINICON has $sizes images"
for i in 0 1 2 3; do
  entry=$(od -An -tu1 -j$((6 + 14 * i)) -N14 "$work/group.bin")
  set -- $entry
  width=$1 bits=$(($7 + 256 * $8)) id=$((${13} + 256 * ${14}))
  [ "$width" = 0 ] && width=256
  [ "$bits" = 32 ] || fail "icon $width has $bits bits"
  wrestool -x --raw --type=3 --name="$id" "$installer" >"$work/image.bin"
  magic=$(od -An -tx1 -N4 "$work/image.bin" | tr -d ' ')
  [ "$magic" = 28000000 ] || fail "icon $width is not an uncompressed DIB ($magic)"
  echo "icon: ${width} px, $bits bits, DIB"
done

# The embedded application, as the file holds it: one gzip member, FNAME
# only, XFL 2, OS 3, inflating to the application; both images intact, and
# a signature, if any, verified against VELK_CA_FILE (the roots of a signed
# build's test) or the system's.
ca=()
[ -z "${VELK_CA_FILE:-}" ] || ca=(--ca-file "$VELK_CA_FILE")
inspected=0
bash "$(dirname "$0")/../scripts/inspect-installer.sh" "${ca[@]}" --extract "$work/images" "$installer" \
  >"$work/inspection" || inspected=$?
[ "$inspected" = 0 ] || { cat "$work/inspection" >&2; fail "inspection exit code $inspected"; }
for image in "application:  " "driver setup: "; do
  grep -q "^$image .*, intact" "$work/inspection" || { cat "$work/inspection" >&2; fail "$image not intact"; }
done
gz="$work/images/$VELK_APPLICATION_IMAGE_FILE"
[ "$(od -An -tx1 -N4 "$gz" | tr -d ' ')" = 1f8b0808 ] || fail "gzip ID, CM or FLG"
[ "$(od -An -tx1 -j8 -N2 "$gz" | tr -d ' ')" = 0203 ] || fail "gzip XFL or OS"
fname=$(dd if="$gz" bs=1 skip=10 count=$((${#VELK_PROGRAM_FILE} + 1)) status=none | tr '\0' '#')
[ "$fname" = "$VELK_PROGRAM_FILE#" ] || fail "gzip FNAME"
gzip -t "$gz" || fail "gzip member does not check"
cmp -s "$work/images/$VELK_PROGRAM_FILE" "$app" || fail "the embedded application is not the application input"
cmp -s "$work/images/$VELK_DRIVER_SETUP_FILE" "$driver" || fail "the embedded driver setup is not the driver setup input"

# The program without its two embedded images (the payload section, as much
# of the file as it takes) stays at most 1.90 MiB.
number() { # the unsigned little-endian number of $2 bytes at offset $1 of the installer
  local bytes value=0 i
  read -r -a bytes <<<"$(od -An -tu1 -j"$1" -N"$2" "$installer")"
  for ((i = $2 - 1; i >= 0; i--)); do value=$((value * 256 + bytes[i])); done
  echo "$value"
}
pe=$(number 60 4)
sections=$(number $((pe + 6)) 2)
table=$((pe + 24 + $(number $((pe + 20)) 2)))
payload=
for ((i = 0; i < sections; i++)); do
  [ "$(dd if="$installer" bs=1 skip=$((table + 40 * i)) count=8 status=none | tr -d '\0')" = "$VELK_PAYLOAD_SECTION" ] &&
    payload=$(number $((table + 40 * i + 16)) 4)
done
[ -n "$payload" ] || fail "no section $VELK_PAYLOAD_SECTION"
program=$(($(stat -c %s "$installer") - payload))
limit=$((190 * 1048576 / 100))
echo "without the images: $program bytes ($(awk -v b="$program" 'BEGIN {printf "%.2f", b / 1048576}') MiB), at most $limit"
[ "$program" -le "$limit" ] || fail "the installer without its images is $program bytes, more than 1.90 MiB ($limit)"

# No path of the build machine (source, build or wx folder) is in the program,
# so that where it was built does not change its bytes.
text=$(x86_64-w64-mingw32-strings -a "$installer"; x86_64-w64-mingw32-strings -a -e l "$installer")
for path in "${build_paths[@]}"; do
  [[ "$text" == *"$path"* ]] && fail "the installer holds the build path $path"
done

echo "installer checks passed"
