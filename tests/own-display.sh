#!/usr/bin/env bash
# Runs a command on an X display of its own, a new Xvfb of the screen size
# given, so that the windows, the focus and the mouse of one test never meet
# another's. The server takes a free display number itself (-displayfd), so
# that tests started at the same moment never try the same one.
# Usage: own-display.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
set -euo pipefail
screen=$1
shift
work=$(mktemp -d)
server=
end() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap end EXIT
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$work/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  echo "own-display.sh: Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
