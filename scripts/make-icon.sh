#!/usr/bin/env bash
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
# Renders resources/velk360.svg into resources/velk360.ico: 16, 32, 64 and 256
# pixels, 32 bits with alpha, each an uncompressed DIB with its mask (icotool
# writes PNG entries only when asked to with --raw).
set -euo pipefail
cd "$(dirname "$0")/../resources"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 64 256; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" velk360.svg
done
icotool -c -o velk360.ico "$work/16.png" "$work/32.png" "$work/64.png" "$work/256.png"
icotool -l velk360.ico
