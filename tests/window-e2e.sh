#!/usr/bin/env bash
# Drives the built installer's window as a person would, under Wine on the X
# display of the test run: real mouse clicks (xdotool), the window read back by
# a probe program, screenshots, and the installed files checked afterwards.
# Usage: window-e2e.sh INSTALLER PROBE APP_INPUT SHOT_DIR
set -euo pipefail
installer=$1 probe=$2 app=$3 shots=$4
source "$(dirname "$0")/../scripts/wine-env.sh"
source "$(dirname "$0")/../scripts/facts.sh"
mkdir -p "$shots"
fail() {
  echo "FAIL: $*" >&2
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  exit 1
}

new_prefix() { # a fresh copy of the template for one scenario
  use_test_prefix "window-e2e-$1"
  velk_installed_paths "$WINEPREFIX/drive_c"
}

start_installer() { # [--from COPY] SWITCHES ...
  local program=$installer
  if [ "${1:-}" = --from ]; then
    program=$2
    shift 2
  fi
  out="$WINEPREFIX/installer.out"
  wine "$program" "$@" >"$out" 2>&1 &
  installer_pid=$!
}

read_window() { # fills $window: the probe's lines
  window=$(wine "$probe" "$VELK_TITLE" 30000 | tr -d '\r')
  [[ "$window" == client* ]] || fail "window not found: $window"
}

child() { # child N: "L T R B state text"
  echo "$window" | sed -n "s/^child $1 //p"
}

click() { # clicks the middle of child N
  read -r l t r b _ <<<"$(child "$1")"
  xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
}

wait_status() { # waits until the window shows its final state with status text $1
  # The probe reads the window from another process while the window may be
  # half-way through showing the result, so wait until the status text, the
  # "Exit" button and the close button have all arrived in one reading.
  for _ in $(seq 1 300); do
    read_window
    [ "$(child 8 | cut -d' ' -f6-)" = "$1" ] && [ "$(child 9 | cut -d' ' -f5-)" = "enabled Exit" ] &&
      [[ "$window" == *"closeButton=enabled"* ]] && return 0
    sleep 0.2
  done
  fail "window never showed '$1' with an enabled Exit and close button: $window"
}

mark_hits() { # pixels of colour r g b in the status mark of screenshot $1
  read -r l t r b _ <<<"$(child 7)"
  convert "$1" -crop "$((r - l))x$((b - t))+$l+$t" -depth 8 txt:- |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' |
    awk -v R="$2" -v G="$3" -v B="$4" \
      'function d(a,b){return a>b?a-b:b-a} d($1,R)<=24 && d($2,G)<=24 && d($3,B)<=24 {n++} END {print n+0}'
}

shot() { # screenshot $1.png; checks that the status mark shows colour $2 (r g b)
  # The status text is read back at once, but the window repaints the mark
  # later, from its own message loop: on a busy machine the first screenshot
  # can come before that paint, so take it again for a while.
  local file="$shots/$1.png"
  for _ in $(seq 1 50); do
    import -window root "$file"
    [ "$(mark_hits "$file" "$2" "$3" "$4")" -gt 0 ] && { echo "screenshot: $file"; return 0; }
    sleep 0.2
  done
  fail "status mark in $file shows no pixel of colour $2 $3 $4"
}

installer_ends() { # expects the installer to end with exit code 0, within 60 s of what ended it ($1)
  for _ in $(seq 1 300); do
    kill -0 "$installer_pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$installer_pid" 2>/dev/null; then
    fail "installer still running 60 s after $1; its window: $(wine "$probe" "$VELK_TITLE" 0 | tr -d '\r' || true)"
  fi
  local status=0
  wait "$installer_pid" || status=$?
  [ "$status" = 0 ] || fail "installer ended with $status"
  wineserver -w
}

finish_with_exit() { # presses "Exit" and expects the installer to end with exit code 0
  [ "$(child 9 | cut -d' ' -f5-)" = "enabled Exit" ] || fail "button is not an enabled Exit: $(child 9)"
  click 9
  installer_ends "the click on Exit"
}

press_enter() { # Enter, with the keyboard's focus in the installer's window
  xdotool search --name "$VELK_TITLE" windowfocus --sync key Return
}

echo "== current user, defaults; command-line switches without -installglobal change nothing"
new_prefix current-user
start_installer -usbdriver -desktopicon
read_window
[ "$(child 9 | cut -d' ' -f5-)" = "enabled Install" ] || fail "button: $(child 9)"
[[ "$window" == *"closeButton=enabled"* ]] || fail "close button greyed before installing"
click 9
wait_status "Installation complete."
shot current-user-complete 0 144 32
for i in 1 2 3 5; do [ "$(child $i | cut -d' ' -f5)" = disabled ] || fail "option $i enabled after installing"; done
finish_with_exit
cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
[ -f "$VELK_USER_START_MENU" ] || fail "per-user Start-menu shortcut"
[ -f "$VELK_USER_DESKTOP" ] || fail "per-user desktop shortcut"
[ ! -e "$VELK_SYSTEM_TEMP/CDM212364_Setup.log" ] || fail "driver setup ran"
[ ! -e "$VELK_ALL_PROGRAM" ] || fail "installed for all users"
[ ! -s "$out" ] || fail "unexpected output: $(cat "$out")"

echo "== the keyboard alone: Enter installs with the shown defaults, Enter again exits"
new_prefix keyboard
start_installer
read_window
press_enter
wait_status "Installation complete."
press_enter
installer_ends "Enter on Exit"
cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
[ -f "$VELK_USER_DESKTOP" ] || fail "per-user desktop shortcut"

echo "== current user, no desktop icon, with the driver setup (clicks on a box and a description)"
# Wine runs every program elevated, so the installer runs the driver setup
# step itself; and Wine keeps no access list on a file, so it cannot make the
# driver setup's folder admin-only. That failure of the step fails the
# installation, with the application and its shortcut in place.
new_prefix current-user-driver
start_installer
read_window
click 1
click 6
click 9
wait_status "Installation failed."
shot current-user-driver-failed 160 0 0
finish_with_exit
[ "$(tr -d '\r' <"$out")" = "Unable to write to temp directory" ] || fail "standard output: '$(cat "$out")'"
[ -f "$VELK_USER_PROGRAM" ] || fail "per-user program file"
[ ! -e "$VELK_USER_DESKTOP" ] || fail "desktop shortcut although unchecked"
[ ! -e "$VELK_SYSTEM_TEMP/CDM212364_Setup.log" ] || fail "a driver setup ran"
compgen -G "$VELK_SYSTEM_TEMP/VELK-360-*" >/dev/null && fail "the driver setup's folder was left behind"

echo "== all users, through the elevated re-launch"
new_prefix all-users
start_installer
read_window
click 3
click 9
wait_status "Installation complete."
shot all-users-complete 0 144 32
finish_with_exit
cmp "$VELK_ALL_PROGRAM" "$app" || fail "machine-wide program file"
[ -f "$VELK_ALL_START_MENU" ] || fail "common Start-menu shortcut"
[ -f "$VELK_ALL_DESKTOP" ] || fail "public desktop shortcut"
[ ! -e "$VELK_USER_PROGRAM" ] || fail "installed for the current user"

echo "== all users, but the shell cannot start the installer again: no error box, the failure at once"
# Wine lets the running installer's file be removed, as Windows does not; the
# shell then cannot find it for the elevated copy, as on Windows when it cannot
# use the installer's path. Without asking for no error UI the shell would
# show a box, and the window would wait behind it in "Installing...".
new_prefix relaunch-failure
copy="$WINEPREFIX/drive_c/VELK-360-Setup-copy.exe"
cp "$installer" "$copy"
start_installer --from "$copy"
read_window
rm "$copy"
click 3
click 9
wait_status "Installation failed."
finish_with_exit
[ "$(tr -d '\r' <"$out")" = "Unable to switch to admin rights" ] || fail "standard output: '$(cat "$out")'"
[ ! -e "$VELK_ALL_PROGRAM" ] || fail "installed all the same"

echo "== all users, started through a link to its folder that a program of the user re-points meanwhile"
# A downloads folder that its user made a link (here a Unix symbolic link,
# which Wine shows as a junction): while the window is open, it is pointed at
# a folder with another program of the installer's name, which installs
# nothing. The re-launch starts the file that runs, named by its handle.
new_prefix relaunch-link
public="$WINEPREFIX/drive_c/users/Public"
mkdir -p "$public/real" "$public/decoy"
cp "$installer" "$public/real/VELK-360-Setup.exe"
cp "$probe" "$public/decoy/VELK-360-Setup.exe"
ln -s "$public/real" "$public/Downloads"
start_installer --from "$public/Downloads/VELK-360-Setup.exe"
read_window
ln -sfn "$public/decoy" "$public/Downloads"
click 3
click 9
wait_status "Installation complete."
finish_with_exit
cmp "$VELK_ALL_PROGRAM" "$app" || fail "machine-wide program file"

echo "== a failure: a file stands where the per-user programs folder must be"
new_prefix failure
mkdir -p "$(dirname "$(dirname "$(dirname "$VELK_USER_PROGRAM")")")"
echo "in the way" >"$(dirname "$(dirname "$VELK_USER_PROGRAM")")"
start_installer
read_window
click 9
wait_status "Installation failed."
shot failure 160 0 0
[ "$(child 7 | cut -d' ' -f6-)" = "X" ] || fail "mark: $(child 7)"
finish_with_exit
[ "$(tr -d '\r' <"$out")" = "Unable to create target folder" ] || fail "standard output: '$(cat "$out")'"

echo "== a higher resolution enlarges the layout unit and every distance"
new_prefix dpi
start_installer
read_window
normal=$window
click 9
wait_status "Installation complete."
finish_with_exit
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
wineserver -w
start_installer
read_window
large=$window
import -window root "$shots/dpi-144.png"
click 9
wait_status "Installation complete."
shot dpi-144-complete 0 144 32
finish_with_exit
read -r cl _ cr _ <<<"$(echo "$normal" | sed -n 's/^client //p')"
read -r cl2 _ cr2 _ <<<"$(echo "$large" | sed -n 's/^client //p')"
window=$normal; read -r dl _ <<<"$(child 1)"
window=$large; read -r dl2 _ <<<"$(child 1)"
ratio=$(( 100 * (cr2 - cl2) / (cr - cl) ))
indent=$(( 100 * (dl2 - cl2) / (dl - cl) ))
echo "at 144 dpi: window width x$ratio/100, side border x$indent/100"
[ "$ratio" -ge 130 ] && [ "$indent" -ge 130 ] || fail "layout did not grow with the resolution"

echo "window end-to-end checks passed"
