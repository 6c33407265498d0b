#!/usr/bin/env bash
# Benchmarks the installer against a peer (an NSIS installer of the same files)
# and against the floor (a minimal program that does only the necessary work),
# in one Wine prefix, and prints the figures. Not part of the tests. The
# window's start-up is compared with a twin of the window built from wx's
# stock controls and with an NSIS installer's first Modern UI page.
# Usage: bash bench/run.sh [RUNS]   (default 20 timed runs of each, after a warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
# The window figures need a display: without one, run under Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
runs=${1:-20}
work=$PWD/build/bench
source scripts/facts.sh
dpkg-query -W -f='${Status}' nsis 2>/dev/null | grep -q 'ok installed' ||
  { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q nsis >/dev/null; }
mkdir -p "$work"

echo "== payload: seeded synthetic files of the real sizes"
perl scripts/make-sample-file.pl 9529376 360 "$work/$VELK_PROGRAM_FILE"
perl scripts/make-sample-file.pl 2264632 212 "$work/$VELK_DRIVER_SETUP_FILE"

echo "== building ours, the peer and the floor"
bash scripts/build.sh --installer "$work/installer" \
  -DVELK_APP_EXE="$work/$VELK_PROGRAM_FILE" -DVELK_DRIVER_SETUP="$work/$VELK_DRIVER_SETUP_FILE" >/dev/null
ours="$work/installer/$VELK_INSTALLER_FILE"
# The application stand-in, a bare window program for the start-up figure (a
# build with inputs of its own does not make it), and the window's twin of
# wx's stock controls.
cmake --build "$work/installer" --target velk_standin_app velk_bench_bare_frame >/dev/null
bare_frame="$work/installer/velk_bench_bare_frame.exe"
gz="$work/installer/payload/velk_payload/$VELK_APPLICATION_IMAGE_FILE"

makensis -V1 -DOUTFILE="$work/peer.exe" -DAPPFILE="$work/$VELK_PROGRAM_FILE" bench/peer.nsi
head -c 1 /dev/zero >"$work/one-byte"
makensis -V1 -DOUTFILE="$work/peer-empty.exe" -DAPPFILE="$work/one-byte" bench/peer.nsi
makensis -V1 -DOUTFILE="$work/peer-ui.exe" bench/peer-ui.nsi

app_size=$(stat -c %s "$work/$VELK_PROGRAM_FILE")
cat >"$work/floor-images.S" <<EOF
    .section .rdata,"dr"
    .globl velk_application_image
    .globl velk_application_image_end
velk_application_image:
    .incbin "$gz"
velk_application_image_end:
EOF
x86_64-w64-mingw32-g++-posix -O2 -static -s -DVELK_APP_SIZE="$app_size" -o "$work/floor.exe" bench/Floor.cpp \
  "$work/floor-images.S" -lz -lole32 -luuid
x86_64-w64-mingw32-g++-posix -O2 -static -s -municode -o "$work/launcher.exe" bench/Launcher.cpp -lpsapi

export WINEPREFIX="$work/prefix"
source scripts/wine-env.sh
rm -rf "$WINEPREFIX"
bash scripts/new-wine-prefix.sh "$WINEPREFIX" >/dev/null 2>&1
wineserver -p
trap 'wineserver -k' EXIT

now() { date +%s%N; }
time_one() { # milliseconds of one run of a command, which must succeed
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(now)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : int((v[NR/2] + v[NR/2+1]) / 2)}'; }

echo "== timing ${runs} interleaved runs each (after one warm-up each)"
# A launcher run that fails stops the benchmark with what it was asked, never
# silently (a failing command in a pipe under set -e says nothing).
launcher() {
  local out status=0
  out=$(wine "$work/launcher.exe" "$@") || status=$?
  [ "$status" = 0 ] || { echo "bench: the launcher failed with $status: $*" >&2; exit 1; }
  printf '%s\n' "${out//$'\r'/}"
}
install_ours() { wine "$ours" -installglobal -desktopicon; }
install_peer() { wine "$work/peer.exe" /S; }
install_floor() { wine "$work/floor.exe"; }
for f in install_ours install_peer install_floor; do time_one $f >/dev/null; done
for name in ours peer floor; do : >"$work/$name.ms"; : >"$work/$name.inside.ms"; done
for _ in $(seq 1 "$runs"); do
  time_one install_ours >>"$work/ours.ms"
  time_one install_peer >>"$work/peer.ms"
  time_one install_floor >>"$work/floor.ms"
  launcher time "$ours" -installglobal -desktopicon >>"$work/ours.inside.ms"
  launcher time "$work/peer.exe" /S >>"$work/peer.inside.ms"
  launcher time "$work/floor.exe" >>"$work/floor.inside.ms"
done
velk_installed_paths "$WINEPREFIX/drive_c"
cmp -s "$VELK_ALL_PROGRAM" "$work/$VELK_PROGRAM_FILE" ||
  { echo "our installation is wrong" >&2; exit 1; }
ours_ms=$(median <"$work/ours.ms")
peer_ms=$(median <"$work/peer.ms")
floor_ms=$(median <"$work/floor.ms")
ours_in=$(median <"$work/ours.inside.ms")
peer_in=$(median <"$work/peer.inside.ms")
floor_in=$(median <"$work/floor.inside.ms")

echo "== start-up until the window is shown (visible and painted), ${runs} interleaved runs each"
windows=(ours bare_frame nsis_ui standin)
window_ours() { launcher window "$VELK_TITLE" "$ours"; }
window_bare_frame() { launcher window "VELK-360 bare wx frame" "$bare_frame"; }
window_nsis_ui() { launcher window "VELK-360 NSIS peer" "$work/peer-ui.exe"; }
window_standin() { launcher window "VELK-360" "$work/installer/payload/velk_standin_app.exe"; }
for w in "${windows[@]}"; do
  "window_$w" >/dev/null 2>&1 || true
  : >"$work/window-$w.ms"
done
for _ in $(seq 1 "$runs"); do
  for w in "${windows[@]}"; do "window_$w" >>"$work/window-$w.ms"; done
done
window_ms=$(median <"$work/window-ours.ms")
bare_frame_ms=$(median <"$work/window-bare_frame.ms")
nsis_ui_ms=$(median <"$work/window-nsis_ui.ms")
bare_ms=$(median <"$work/window-standin.ms")

echo "== peak working set of an unattended installation"
peak() { for _ in 1 2 3; do launcher memory "$@"; done | sort -n | tail -n 1; }
ours_peak=$(peak "$ours" -installglobal -desktopicon)
floor_peak=$(peak "$work/floor.exe")

ours_size=$(stat -c %s "$ours")
images=$(($(stat -c %s "$gz") + $(stat -c %s "$work/$VELK_DRIVER_SETUP_FILE")))
peer_overhead=$(stat -c %s "$work/peer-empty.exe")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
mib() { awk -v a="$1" 'BEGIN {printf "%.2f MiB", a / 1048576}'; }

cat <<EOF

VELK-360 installer benchmark ($(date -u +%F), Wine $(wine --version | tr -d '\r'), ${runs} runs)
unattended install (-installglobal -desktopicon), medians:
                 inside Wine (process created to ended)   wall time (incl. starting wine)
  ours           ${ours_in} ms                                   ${ours_ms} ms
  peer           ${peer_in} ms                                   ${peer_ms} ms   (NSIS, zlib, silent)
  floor          ${floor_in} ms                                   ${floor_ms} ms
  ours/peer      $(ratio "$ours_in" "$peer_in")                                     $(ratio "$ours_ms" "$peer_ms")
  ours/floor     $(ratio "$ours_in" "$floor_in")                                     $(ratio "$ours_ms" "$floor_ms")
  floor/peer     $(ratio "$floor_in" "$peer_in")                                     $(ratio "$floor_ms" "$peer_ms")   (the least ours/peer can be)
installer size minus its two images: $(mib $((ours_size - images)))   (peer's overhead: $(mib "$peer_overhead"))
start until the window is shown (visible and painted), medians:
  ours                              ${window_ms} ms
  bare wx frame, stock controls     ${bare_frame_ms} ms   ours/bare frame $(ratio "$window_ms" "$bare_frame_ms")
  NSIS, Modern UI's first page      ${nsis_ui_ms} ms   ours/NSIS $(ratio "$window_ms" "$nsis_ui_ms")
  minimal window program, no wx     ${bare_ms} ms   (the start of any window under Wine)
peak working set: ours $(mib "$ours_peak"), floor $(mib "$floor_peak"), ours/floor $(ratio "$ours_peak" "$floor_peak")
EOF
