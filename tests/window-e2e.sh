#!/usr/bin/env bash
# Drives the built installer's window as a person would, under Wine on the X
# display of the test run: real mouse clicks and keys (xdotool, through
# XTEST), the window read back by a probe program as the eye and a screen
# reader (MSAA) see it, screenshots, and the installed files checked
# afterwards. The options' pixels for a person who uses the mouse alone are
# compared with those of tests/reference (the window as it was before it
# took the keyboard; VELK_NEW_REFERENCES=1 writes them anew from this build).
# FAULTY_INSTALLER is the test build's, whose VELK_FAULT modes answer as
# Windows would where Wine cannot (docs/testing.md).
# Usage: window-e2e.sh INSTALLER PROBE APP_INPUT SHOT_DIR FAULTY_INSTALLER [SCENARIO...]
# Each scenario (a function scenario_NAME below) starts from a prefix of its
# own; without SCENARIO, all of them run, in their order here.
set -euo pipefail
installer=$1 probe=$2 app=$3 shots=$4 faulty=$5
shift 5
references=$(dirname "$0")/reference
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
  out="$WINEPREFIX/installer.out" err="$WINEPREFIX/installer.err"
  wine "$program" "$@" >"$out" 2>"$err" &
  installer_pid=$!
}

reason() { # the failure's reason that the window shows below the status row (child 10), its lines joined
  child 10 | cut -d' ' -f6- | tr '|' ' '
}

no_reason() { # nothing below the status row: the reason hidden, the window as it opened
  read_window --access
  [[ "$(access 10)" == *"state=[readonly invisible]"* ]] || fail "a reason shows: $(access 10)"
  [[ "$(access 8)" == *"description=[]"* ]] || fail "the status text has a description: $(access 8)"
}

expect_reason() { # the window shows a reason that begins with $1, the status text's description too, and
  # standard error holds one cause line that begins with $2
  read_window --access
  [[ "$(reason)" == "$1"* ]] || fail "reason: '$(reason)'"
  [[ "$(access 10)" != *invisible* ]] || fail "the reason is hidden: $(access 10)"
  [[ "$(access 8)" == *"description=[$1"* ]] || fail "the status text's description: $(access 8)"
  local errors
  errors=$(tr -d '\r' <"$err" | grep -v '^[0-9a-f]*:\(err\|fixme\):' || true)
  [[ "$errors" == "$2"* ]] || fail "standard error: '$errors'"
  [ "$(echo "$errors" | wc -l)" = 1 ] || fail "standard error has more than the cause line: '$errors'"
}

read_window() { # [--access] fills $window: the probe's lines
  window=$(wine "$probe" "$VELK_TITLE" 30000 "$@" | tr -d '\r') || true
  [[ "$window" == client* ]] || fail "window not found: $window"
}

child() { # child N: "L T R B state text"
  echo "$window" | sed -n "s/^child $1 //p"
}

access() { # child N as a screen reader reads it: "role=[R] name=[T] state=[S] ... cues=shown|hidden"
  echo "$window" | sed -n "s/^access $1 //p"
}

expect_access() { # child $1 reads, as a screen reader, as $2 (the start of its line)
  [[ "$(access "$1")" == "$2"* ]] || fail "child $1 reads: $(access "$1")"
}

checked() { # "checked" where option child $1 reads as checked (or selected) to a screen reader, else "-"
  if [[ "$(access "$1")" =~ state=\[[^]]*checked ]]; then echo checked; else echo -; fi
}

options_read() { # the four options (desktop icon, current user, all users, driver) as checked or -
  echo "$(checked 1) $(checked 2) $(checked 3) $(checked 5)"
}

focus() { # the child with the keyboard focus, or "none"
  echo "$window" | sed -n 's/^focus //p'
}

press() { # presses keys (xdotool's names) in the installer's window
  # Through XTEST, as a keyboard types, to the window with the focus: a key
  # sent to the window itself (XSendEvent) fails when that key closes it
  # before the key comes up again.
  xdotool search --name "$VELK_TITLE" windowfocus --sync
  xdotool key "$@"
}

wait_access() { # waits until child $1 has the focus ("-" for any) and child $2 reads as $3 (a part of its line)
  for _ in $(seq 1 100); do
    read_window --access
    { [ "$1" = - ] || [ "$(focus)" = "$1" ]; } && [[ "$(access "$2")" == *"$3"* ]] && return 0
    sleep 0.1
  done
  fail "focus never on child $1 with child $2 reading '$3': $(focus); $(access "$2")"
}

listen_events() { # records the WinEvents of the window's children in $events until stop_events
  events="$WINEPREFIX/events.txt"
  rm -f "$WINEPREFIX/drive_c/stop-events"
  wine "$probe" "$VELK_TITLE" 30000 --events 60000 'C:\stop-events' >"$events" 2>/dev/null &
  events_pid=$!
  for _ in $(seq 1 100); do
    grep -q listening "$events" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the event probe never listened"
}

stop_events() {
  touch "$WINEPREFIX/drive_c/stop-events"
  wait "$events_pid" || fail "the event probe failed"
  tr -d '\r' <"$events" >"$events.txt"
  mv "$events.txt" "$events"
}

heard() { # the recorded events hold the line "event $1 child $2"
  grep -qx "event $1 child $2" "$events" || fail "no $1 event for child $2 in: $(tr '\n' ';' <"$events")"
}

options_shot() { # screenshot of the options into $1: from the first option's top to the driver description's bottom, the client's width
  local cl cr t b
  read -r cl _ cr _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  read -r _ t _ _ _ <<<"$(child 1)"
  read -r _ _ _ b _ <<<"$(child 6)"
  import -window root "$shots/screen.png"
  convert "$shots/screen.png" -crop "$((cr - cl))x$((b - t))+$cl+$t" +repage "$1"
}

options_as_before() { # the options show, pixel for pixel, tests/reference/options-$1.png
  local reference="$references/options-$1.png" file="$shots/options-$1.png" differ=none
  if [ -n "${VELK_NEW_REFERENCES:-}" ]; then
    sleep 1
    options_shot "$file"
    convert "$file" -strip "$reference"
    return 0
  fi
  # The window repaints from its own message loop: take it again for a while.
  for _ in $(seq 1 50); do
    options_shot "$file"
    differ=$(compare -metric AE "$reference" "$file" null: 2>&1) && return 0
    sleep 0.2
  done
  fail "the options differ from $reference in $differ pixels: $file"
}

options_with_cue() { # the options show tests/reference/options-$1.png but for a focus rectangle in child $2's label
  local reference="$references/options-$1.png" file="$shots/options-$1-cue-$2.png" differ box
  local cl l t r b top
  read -r cl _ _ _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  read -r _ top _ _ _ <<<"$(child 1)"
  read -r l t r b _ <<<"$(child "$2")"
  for _ in $(seq 1 50); do
    options_shot "$file"
    differ=$(compare -metric AE "$reference" "$file" null: 2>&1) || true
    if [ "$differ" -gt $(((r - l) / 2)) ] 2>/dev/null; then
      # Where the pixels differ, as a box "WxH+X+Y" in the picture.
      compare "$reference" "$file" -compose Src -highlight-color white -lowlight-color black "$shots/cue.png" || true
      box=$(convert "$shots/cue.png" -format '%@' info:)
      [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no box of changed pixels: $box"
      local x=$((BASH_REMATCH[3] + cl)) y=$((BASH_REMATCH[4] + top))
      [ "$x" -ge "$l" ] && [ "$y" -ge "$t" ] && [ $((x + BASH_REMATCH[1])) -le "$r" ] &&
        [ $((y + BASH_REMATCH[2])) -le "$b" ] && return 0
      fail "pixels changed outside child $2 ($l $t $r $b): $box at $x,$y in $file"
    fi
    sleep 0.2
  done
  fail "no focus rectangle in child $2 ($differ pixels differ from $reference): $file"
}

focus_dots() { # how far the button (child 9) in screenshot $1 shows a dotted focus rectangle: the most changes
  # of colour from pixel to pixel along a row just inside its frame (none for a plain button face)
  local l t r b most=0 changes y
  read -r l t r b _ <<<"$(child 9)"
  for y in 2 3 4 5 $((b - t - 6)) $((b - t - 5)) $((b - t - 4)) $((b - t - 3)); do
    changes=$(convert "$1" -crop "$((r - l - 10))x1+$((l + 5))+$((t + y))" -depth 8 txt:- |
      sed -n 's/^[^#]*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | awk 'NR > 1 && $0 != last {n++} {last = $0} END {print n+0}')
    [ "$changes" -gt "$most" ] && most=$changes
  done
  echo "$most"
}

button_without_focus_rectangle() { # the button has the focus and shows no focus rectangle in screenshot $1
  local l r
  read -r l _ r _ _ <<<"$(child 9)"
  [ "$(focus)" = 9 ] || fail "the button does not have the focus: child $(focus)"
  [ "$(focus_dots "$1")" = 0 ] || fail "the button shows a focus rectangle ($(focus_dots "$1") dots): $1"
}

shows_colour() { # child $1 in screenshot $2 has a pixel of colour $3 (#RRGGBB)
  local l t r b
  read -r l t r b _ <<<"$(child "$1")"
  [ "$(convert "$2" -crop "$((r - l))x$((b - t))+$l+$t" -depth 8 txt:- | grep -ci "$3")" -gt 0 ]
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
    [ "$(child 8 | cut -d' ' -f6-)" = "$1" ] && [ "$(child 9 | cut -d' ' -f5- | tr -d '&')" = "enabled Exit" ] &&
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

only_children_drawn() { # screenshot $1.png: in the client area nothing is drawn but the children (no stale
  # frame of an earlier layout, such as a button that moved)
  local cl ct cr cb l t r b file="$shots/$1.png" draw="" differ=none
  read -r cl ct cr cb _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  for i in $(seq 0 10); do
    read -r l t r b _ <<<"$(child "$i")"
    draw+=" rectangle $((l - cl)),$((t - ct)) $((r - cl - 1)),$((b - ct - 1))"
  done
  for _ in $(seq 1 50); do
    import -window root "$shots/screen.png"
    convert "$shots/screen.png" -crop "$((cr - cl))x$((cb - ct))+$cl+$ct" +repage -fill white -draw "$draw" "$file"
    differ=$(convert "$file" -fill black +opaque white -format '%[fx:round(w*h*(1-mean))]' info:)
    [ "$differ" = 0 ] && return 0
    sleep 0.2
  done
  fail "$differ pixels drawn outside the window's children: $file"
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
  [ "$(child 9 | cut -d' ' -f5- | tr -d '&')" = "enabled Exit" ] || fail "button is not an enabled Exit: $(child 9)"
  click 9
  installer_ends "the click on Exit"
}

scenario_current_user() {
  echo "== current user, defaults; command-line switches without -installglobal change nothing"
  new_prefix current-user
  start_installer -usbdriver -desktopicon
  read_window
  [ "$(child 9 | cut -d' ' -f5-)" = "enabled Install" ] || fail "button: $(child 9)"
  [[ "$window" == *"closeButton=enabled"* ]] || fail "close button greyed before installing"
  no_reason
  opened=$(echo "$window" | sed -n 's/^client //p')
  click 9
  wait_status "Installation complete."
  shot current-user-complete 0 144 32
  no_reason
  [ "$(echo "$window" | sed -n 's/^client //p')" = "$opened" ] || fail "the window changed its size after a success"
  for i in 1 2 3 5; do [ "$(child $i | cut -d' ' -f5)" = disabled ] || fail "option $i enabled after installing"; done
  finish_with_exit
  cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
  [ -f "$VELK_USER_START_MENU" ] || fail "per-user Start-menu shortcut"
  [ -f "$VELK_USER_DESKTOP" ] || fail "per-user desktop shortcut"
  [ ! -e "$VELK_SYSTEM_TEMP/$VELK_STANDIN_LOG_FILE" ] || fail "driver setup ran"
  [ ! -e "$VELK_ALL_PROGRAM" ] || fail "installed for all users"
  [ ! -s "$out" ] || fail "unexpected output: $(cat "$out")"
}

scenario_keyboard() {
  echo "== the keyboard alone: Enter installs with the shown defaults, Enter again exits"
  new_prefix keyboard
  start_installer
  read_window
  press Return
  wait_status "Installation complete."
  press Return
  installer_ends "Enter on Exit"
  cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
  [ -f "$VELK_USER_DESKTOP" ] || fail "per-user desktop shortcut"
}

scenario_current_user_driver() {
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
  read -r _ _ _ before_bottom _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  wait_status "Installation failed."
  expect_reason "The USB driver setup was not started: its folder \"C:\windows\temp\VELK-360-" \
    'cause: check "C:\\windows\\temp\\VELK-360-'
  read -r _ _ _ after_bottom _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  [ "$after_bottom" -gt "$before_bottom" ] || fail "the window did not grow to show the reason"
  shot current-user-driver-failed 160 0 0
  finish_with_exit
  [ "$(tr -d '\r' <"$out")" = "Unable to write to temp directory" ] || fail "standard output: '$(cat "$out")'"
  [ -f "$VELK_USER_PROGRAM" ] || fail "per-user program file"
  [ ! -e "$VELK_USER_DESKTOP" ] || fail "desktop shortcut although unchecked"
  [ ! -e "$VELK_SYSTEM_TEMP/$VELK_STANDIN_LOG_FILE" ] || fail "a driver setup ran"
  ! compgen -G "$VELK_SYSTEM_TEMP/$VELK_UNIQUE_PREFIX*" >/dev/null || fail "the driver setup's folder was left behind"
}

scenario_all_users() {
  echo "== all users, through the elevated re-launch"
  new_prefix all-users
  start_installer
  read_window
  click 3
  no_reason
  click 9
  wait_status "Installation complete."
  shot all-users-complete 0 144 32
  no_reason
  finish_with_exit
  cmp "$VELK_ALL_PROGRAM" "$app" || fail "machine-wide program file"
  [ -f "$VELK_ALL_START_MENU" ] || fail "common Start-menu shortcut"
  [ -f "$VELK_ALL_DESKTOP" ] || fail "public desktop shortcut"
  [ ! -e "$VELK_USER_PROGRAM" ] || fail "installed for the current user"
}

scenario_relaunch_failure() {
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
  # The shell's own answer, in the system's words, with the installer's path.
  expect_reason "" 'cause: elevate "C:\\VELK-360-Setup-copy.exe": Win32 error '
  [[ "$(reason)" == *'"C:\VELK-360-Setup-copy.exe": '* ]] || fail "reason: '$(reason)'"
  finish_with_exit
  [ "$(tr -d '\r' <"$out")" = "Unable to switch to admin rights" ] || fail "standard output: '$(cat "$out")'"
  [ ! -e "$VELK_ALL_PROGRAM" ] || fail "installed all the same"
}

scenario_relaunch_link() {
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
}

scenario_failure() {
  echo "== a failure: a file stands where the per-user programs folder must be; its reason wraps in the window"
  new_prefix failure
  mkdir -p "$(dirname "$(dirname "$(dirname "$VELK_USER_PROGRAM")")")"
  echo "in the way" >"$(dirname "$(dirname "$VELK_USER_PROGRAM")")"
  start_installer
  read_window
  read -r opened_left _ opened_right _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  click 9
  wait_status "Installation failed."
  expect_reason '"C:\users\' 'cause: open "C:\\users\\'
  [[ "$(reason)" == *'Programs" is not a folder, but the installer needs a folder of that name.'* ]] ||
    fail "reason: '$(reason)'"
  read -r left _ right _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  [ "$left $right" = "$opened_left $opened_right" ] ||
    fail "the window's width changed: $opened_left $opened_right, then $left $right"
  only_children_drawn failure-layout
  shot failure 160 0 0
  [ "$(child 7 | cut -d' ' -f6-)" = "X" ] || fail "mark: $(child 7)"
  finish_with_exit
  [ "$(tr -d '\r' <"$out")" = "Unable to create target folder" ] || fail "standard output: '$(cat "$out")'"
}

scenario_posted_clicks() {
  echo "== BM_CLICK that another program posts to the button while installing starts no second installation"
  # The system's button clicks for BM_CLICK even while it is locked; the
  # window's state decides. The elevated copy fails (a file stands where the
  # machine's program folder must be): one installation, one failure line.
  new_prefix posted-clicks
  mkdir -p "$(dirname "$(dirname "$VELK_ALL_PROGRAM")")"
  echo "in the way" >"$(dirname "$VELK_ALL_PROGRAM")"
  start_installer
  read_window
  click 3
  posted=$(wine "$probe" "$VELK_TITLE" 30000 --post-clicks 9 | tr -d '\r')
  [[ "$posted" =~ ^posted\ ([1-9][0-9]*)\ while\ locked$ ]] || fail "no BM_CLICK posted while installing: $posted"
  wait_status "Installation failed."
  # A second installation would end about when the first did.
  sleep 2
  [ "$(tr -d '\r' <"$out")" = "Installation process failed" ] || fail "standard output: '$(cat "$out")'"
  read_window
  finish_with_exit
}

scenario_mouse_pixels() {
  echo "== the mouse alone: the options look as before the window took the keyboard, clicked or locked"
  new_prefix mouse-pixels
  start_installer
  read_window
  options_as_before opened
  button_without_focus_rectangle "$shots/screen.png"
  click 1
  click 3
  click 6
  options_as_before clicked
  click 9
  wait_status "Installation failed."
  options_as_before finished
  button_without_focus_rectangle "$shots/screen.png"
  finish_with_exit
  [ "$(tr -d '\r' <"$out")" = "Installation process failed" ] || fail "standard output: '$(cat "$out")'"
}

scenario_keyboard_options() {
  echo "== the keyboard alone: all users, the driver, no desktop icon; a screen reader follows every step"
  # Tab from the button goes round to the first option; Space and the arrow
  # keys set the options; Enter installs. Under Wine the elevated copy runs the
  # driver setup step and fails it (see above), which fails the installation.
  new_prefix keyboard-options
  start_installer
  read_window --access
  [ "$(focus)" = 9 ] || fail "the window opens with the focus on child $(focus)"
  for i in 1 2 3 5; do [[ "$(access $i)" == *"cues=hidden"* ]] || fail "focus cues before a key: $(access $i)"; done
  expect_access 0 "role=[text] name=[$VELK_TITLE] state=[readonly]"
  expect_access 1 "role=[check box] name=[Create desktop icon] state=[checked focusable] description=[] action=[Uncheck]"
  expect_access 2 "role=[radio button] name=[Install for current user only] state=[checked focusable]"
  expect_access 3 "role=[radio button] name=[Install for all users] state=[focusable] description=[Requires admin rights during initial installation as well as installation of updates.] action=[Check]"
  expect_access 5 "role=[check box] name=[Install FTDI USB driver] state=[focusable] description=[Requires admin rights. Only"
  expect_access 7 "role=[text] name=[] state=[readonly]"
  expect_access 9 "role=[push button] name=[Install] state=[focused default focusable] description=[] action=[Press] shortcut=[Alt+I] cues=hidden keys=hidden"
  # A description is read as its option's, and is a text that takes no focus.
  for i in 4 6; do
    [[ "$(access $i)" == "role=[text] name=[Requires admin rights"*"state=[readonly] description=[]"* ]] ||
      fail "a description reads: $(access $i)"
  done
  import -window root "$shots/keyboard-opened.png"
  button_without_focus_rectangle "$shots/keyboard-opened.png"
  listen_events
  press Tab
  wait_access 1 1 "state=[focused checked focusable]"
  press space
  wait_access 1 1 "state=[focused focusable] description=[] action=[Check] shortcut=[Alt+D] cues=shown keys=hidden"
  press Tab
  wait_access 2 2 "state=[focused checked focusable]"
  press Down
  wait_access 3 3 "state=[focused checked focusable]"
  wait_access 3 2 "state=[focusable]"
  press Tab
  wait_access 5 5 "state=[focused focusable]"
  press space
  wait_access 5 5 "state=[focused checked focusable]"
  options_with_cue clicked 5
  press shift+Tab
  wait_access 3 3 "state=[focused checked focusable]"
  press Tab
  wait_access 5 5 "state=[focused checked focusable]"
  stop_events
  for heard_event in "focus 1" "statechange 1" "focus 2" "focus 3" "statechange 3" "statechange 2" "focus 5" \
    "statechange 5"; do
    heard $heard_event
  done
  # The keyboard in use: the button shows its focus rectangle when Tab reaches it.
  press Tab
  wait_access 9 9 "cues=shown"
  for _ in $(seq 1 50); do
    import -window root "$shots/keyboard-button.png"
    dots=$(focus_dots "$shots/keyboard-button.png")
    [ "$dots" -gt 20 ] && break
    sleep 0.2
  done
  [ "$dots" -gt 20 ] || fail "no focus rectangle on the button after Tab ($dots dots): $shots/keyboard-button.png"
  # Installing, the focus rests on the status ("Installing..."), then on the
  # button, which tells the result and its reason; a reader hears both moves.
  listen_events
  press Return
  wait_status "Installation failed."
  stop_events
  heard focus 8
  heard focus 9
  read_window --access
  [ "$(focus)" = 9 ] || fail "the result shows with the focus on child $(focus)"
  expect_access 7 "role=[text] name=[Failed]"
  expect_access 8 "role=[text] name=[Installation failed.] state=[readonly] description=[The USB driver setup"
  expect_access 9 "role=[push button] name=[Exit] state=[focused default focusable] description=[Installation failed. The USB driver setup was not started"
  # The elevated copy's own failure and cause, back through its report channel.
  expect_reason "The USB driver setup was not started: its folder \"C:\windows\temp\VELK-360-" \
    'cause: the elevated installer failed with "Unable to write to temp directory": check "C:\\windows\\temp\\VELK-360-'
  shot all-users-driver-failed 160 0 0
  for i in 1 2 3 5; do [[ "$(access $i)" == *"state=[unavailable"* ]] || fail "option $i not locked: $(access $i)"; done
  press Return
  installer_ends "Enter on Exit"
  [ "$(tr -d '\r' <"$out")" = "Installation process failed" ] || fail "standard output: '$(cat "$out")'"
  cmp "$VELK_ALL_PROGRAM" "$app" || fail "machine-wide program file"
  [ ! -e "$VELK_ALL_DESKTOP" ] || fail "public desktop shortcut although unchecked"
  [ ! -e "$VELK_USER_PROGRAM" ] || fail "installed for the current user"
}

scenario_access_keys() {
  echo "== access keys: Alt with each option's letter, in a fresh window, changes that option alone"
  # Escape closes each of these windows, which installed nothing.
  new_prefix access-keys
  for row in "d 1 - checked - -" "c 2 checked checked - -" "a 3 checked - checked -" "u 5 checked checked - checked"; do
    read -r letter option expected <<<"$row"
    start_installer
    read_window --access
    [ "$(options_read)" = "checked checked - -" ] || fail "a fresh window's options: $(options_read)"
    press "alt+$letter"
    wait_access "$option" "$option" "keys=shown"
    [ "$(options_read)" = "$expected" ] || fail "Alt+$letter: the options read $(options_read), not $expected"
    press Escape
    installer_ends "Escape in a window that installs nothing"
  done
  [ ! -e "$VELK_USER_PROGRAM" ] && [ ! -e "$VELK_ALL_PROGRAM" ] || fail "installed by a key that only sets an option"

  echo "== Alt alone shows the focus cues and the access keys; Alt+I installs, Alt+X leaves"
  start_installer
  read_window
  press alt
  wait_access 9 9 "cues=shown keys=shown"
  [ "$(child 9 | cut -d' ' -f5-)" = "enabled &Install" ] || fail "the button underlines no key: $(child 9)"
  for i in 1 2 3 5; do [[ "$(access $i)" == *"cues=shown keys=shown"* ]] || fail "no cues after Alt: $(access $i)"; done
  press alt+i
  wait_status "Installation complete."
  press alt+x
  installer_ends "Alt+X on Exit"
  cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
}

scenario_escape() {
  echo "== Escape is refused while an installation runs (another one holds the lock), and closes the finished window"
  new_prefix escape
  wine "$probe" --hold "$VELK_INSTALLATION_LOCK" 'C:\stop-holding' >"$WINEPREFIX/holder.txt" &
  holder_pid=$!
  for _ in $(seq 1 100); do
    grep -q holding "$WINEPREFIX/holder.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q holding "$WINEPREFIX/holder.txt" || fail "the lock was not taken: $(cat "$WINEPREFIX/holder.txt")"
  start_installer
  read_window
  click 9
  for _ in $(seq 1 100); do
    read_window
    [ "$(child 8 | cut -d' ' -f6-)" = "Installing..." ] && break
    sleep 0.1
  done
  press Escape
  sleep 1
  kill -0 "$installer_pid" 2>/dev/null || fail "Escape ended the installer while it installed"
  read_window
  [ "$(child 8 | cut -d' ' -f6-)" = "Installing..." ] || fail "not installing after Escape: $(child 8)"
  touch "$WINEPREFIX/drive_c/stop-holding"
  wait "$holder_pid" || fail "the lock's holder failed"
  wait_status "Installation complete."
  press Escape
  installer_ends "Escape on the finished window"
  cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
}

scenario_high_contrast() {
  echo "== high contrast: the window in the system's colours (white on black); without it, in its own"
  # Wine always reports high contrast off: the test build's mode +highcontrast
  # answers it on. The scheme's colours are read when the prefix starts.
  new_prefix high-contrast
  for colour in "Window 0 0 0" "WindowText 255 255 255" "Hilight 0 255 255" "GrayText 0 255 0"; do
    read -r name rgb <<<"$colour"
    wine reg add 'HKCU\Control Panel\Colors' /v "$name" /t REG_SZ /d "$rgb" /f >/dev/null
  done
  wineserver -w
  for row in "+highcontrast #000000 #FFFFFF #00FFFF" "none #FFFFFF #000000 #00901F"; do
    read -r mode background text accent <<<"$row"
    if [ "$mode" = none ]; then
      start_installer
    else
      export VELK_FAULT=$mode
      start_installer --from "$faulty"
      unset VELK_FAULT
    fi
    read_window
    read -r cl ct _ _ <<<"$(echo "$window" | sed -n 's/^client //p')"
    for _ in $(seq 1 50); do
      import -window root "$shots/colours.png"
      shows_colour 1 "$shots/colours.png" "$accent" && break
      sleep 0.2
    done
    cp "$shots/colours.png" "$shots/colours-$mode.png"
    file="$shots/colours-$mode.png"
    [ "$(convert "$file" -format "%[hex:p{$((cl + 3)),$((ct + 3))}]" info:)" = "${background#\#}" ] ||
      fail "$mode: the background is not $background: $file"
    for i in 0 1 5 6; do shows_colour $i "$file" "$text" || fail "$mode: child $i shows no $text: $file"; done
    shows_colour 1 "$file" "$accent" || fail "$mode: the checked icon shows no $accent: $file"
    press Escape
    installer_ends "Escape"
  done
}

scenario_clicks_keep_keys() {
  echo "== a click on the background, the title or a locked option leaves the keyboard working"
  new_prefix clicks-keep-keys
  start_installer
  read_window
  read -r cl ct _ _ <<<"$(echo "$window" | sed -n 's/^client //p')"
  xdotool mousemove $((cl + 3)) $((ct + 3)) click 1
  read_window
  [ "$(focus)" = 9 ] || fail "a click on the background moved the focus to child $(focus)"
  press Tab
  wait_access 1 1 "state=[focused checked focusable]"
  click 0
  press Tab
  wait_access 2 2 "state=[focused checked focusable]"
  press Return
  wait_status "Installation complete."
  click 1
  read_window
  [ "$(focus)" = 9 ] || fail "a click on a locked option moved the focus to child $(focus)"
  press Return
  installer_ends "Enter on Exit after a click on a locked option"
  cmp "$VELK_USER_PROGRAM" "$app" || fail "per-user program file"
}

scenario_dpi() {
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
}

scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(current-user keyboard current-user-driver all-users relaunch-failure relaunch-link failure posted-clicks mouse-pixels keyboard-options access-keys escape high-contrast clicks-keep-keys dpi)
for scenario in "${scenarios[@]}"; do
  declare -F "scenario_${scenario//-/_}" >/dev/null || fail "no scenario $scenario"
  begun=$SECONDS
  "scenario_${scenario//-/_}"
  echo "-- $scenario: $((SECONDS - begun)) s"
done
echo "window end-to-end checks passed: ${scenarios[*]}"
