#!/usr/bin/env bash
# Installs what is missing, configures and builds; quick when everything is
# in place already.
#   build.sh [-DNAME=VALUE ...]                 the 'windows' preset in build/:
#                                               the installer and the tests
#   build.sh --installer DIR [-DNAME=VALUE ...] the 'installer' preset in DIR:
#                                               the installer only
# The build is configured on every call, so -D arguments always take effect,
# whatever the build folder held before; relative paths in them are taken
# from the folder this script was called from. One build at a time in a
# folder: a second one waits for the first. A build that fails leaves no
# installer in the folder. The last thing printed is the summary of the
# installer built.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
preset=windows build_dir=$PWD/build
if [ "${1:-}" = --installer ]; then
  [ $# -ge 2 ] || { echo "usage: $0 --installer DIR [-DNAME=VALUE ...]" >&2; exit 2; }
  preset=installer build_dir=$(cd "$caller" && realpath -m -- "$2")
  shift 2
fi
mkdir -p "$build_dir"
exec 9>"$build_dir/.build.lock"
if ! flock -n 9; then
  echo "build.sh: another build is using $build_dir; waiting for it to end" >&2
  flock 9
fi
# The set-up first: it installs what reads the facts (Python), among others.
wx_prefix=$(bash scripts/setup.sh)
source scripts/facts.sh
installer=$build_dir/$VELK_INSTALLER_FILE
summary=$build_dir/$VELK_INSTALLER_SUMMARY_FILE
failed() {
  rm -f "$installer" "$summary"
  echo "build.sh: $*; $installer was removed" >&2
  exit 1
}
arguments=()
path_option='^-D(VELK_APP_EXE|VELK_DRIVER_SETUP|VELK_SIGN_PKCS12|VELK_SIGN_PASSWORD_FILE)(:[A-Z]+)?=(.+)$'
for argument in "$@"; do
  if [[ "$argument" =~ $path_option ]]; then
    option=${BASH_REMATCH[1]} type=${BASH_REMATCH[2]} path=${BASH_REMATCH[3]}
    # CMake splits a path option at ';' and turns '\' into '/' before anything
    # else reads it, and reads '$<' as the start of an expression of its own.
    if [[ "$path" == *';'* || "$path" == *'\'* || "$path" == *'$<'* ]]; then
      failed "$option: a path with ';', '\\' or '\$<' cannot be passed through CMake: '$path'"
    fi
    argument="-D$option$type=$(cd "$caller" && realpath -m -- "$path")"
  fi
  arguments+=("$argument")
done

cmake --preset "$preset" -B "$build_dir" -DVELK_WX_PREFIX="$wx_prefix" "${arguments[@]}" >/dev/null || failed "the configuration failed"
VELK_SUMMARY_QUIET=1 cmake --build "$build_dir" -j 2 || failed "the build failed"
cat "$summary"
