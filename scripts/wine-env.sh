# Sourced by every script that runs Wine: the environment of all Wine runs
# here (no debug output, no menu entries or desktop files on the host, no
# Mono or Gecko prompts, a UTF-8 locale), and the test prefixes.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export LC_ALL=C.UTF-8

# Makes WINEPREFIX a fresh copy, named $1, of the template prefix that the test
# run made (scripts/wine-prefix.sh). The copy is kept for inspection. Wine's
# programs and libraries in the Windows folder (nearly all of a prefix's
# 700 MB) are never written, by Wine or by a test: they are linked to the
# template's files rather than copied; everything else is copied.
use_test_prefix() {
  local root=${VELK_WINE_ROOT:?VELK_WINE_ROOT names the folder of the test prefixes}
  local windows=drive_c/windows
  export WINEPREFIX="$root/prefixes/$1"
  rm -rf "$WINEPREFIX"
  mkdir -p "$root/prefixes"
  tar -C "$root/template" --exclude="./$windows/system32" --exclude="./$windows/winsxs" -cf - . |
    tar -C "$root/prefixes" --one-top-level="$1" -xf -
  cp -al "$root/template/$windows/system32" "$root/template/$windows/winsxs" "$WINEPREFIX/$windows/"
}

# Runs a Windows program in WINEPREFIX and gives its exit code, once the
# prefix's server and every process that the program started have ended, so
# that the next step sees the files as they were left.
run_wine() {
  local status=0
  wine "$@" || status=$?
  wineserver -w
  return $status
}
