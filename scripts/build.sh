#!/usr/bin/env bash
# Installs what is missing, configures and builds; quick when everything is
# in place already.
#   build.sh [-DNAME=VALUE ...]                 the 'windows' preset in build/:
#                                               the installer and the tests
#   build.sh --installer DIR [-DNAME=VALUE ...] the 'installer' preset in DIR:
#                                               the installer only
# The build is configured on every call, so -D arguments always take effect,
# whatever the build folder held before; relative paths in them are taken
# from the folder this script was called from.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
preset=windows build_dir=$PWD/build
if [ "${1:-}" = --installer ]; then
  [ $# -ge 2 ] || { echo "usage: $0 --installer DIR [-DNAME=VALUE ...]" >&2; exit 2; }
  preset=installer build_dir=$(cd "$caller" && realpath -m -- "$2")
  shift 2
fi
arguments=()
path_option='^-D(VELK_APP_EXE|VELK_DRIVER_SETUP|VELK_SIGN_PKCS12|VELK_SIGN_PASSWORD_FILE)(:[A-Z]+)?=(.+)$'
for argument in "$@"; do
  if [[ "$argument" =~ $path_option ]]; then
    argument="-D${BASH_REMATCH[1]}${BASH_REMATCH[2]}=$(cd "$caller" && realpath -m -- "${BASH_REMATCH[3]}")"
  fi
  arguments+=("$argument")
done

wx_prefix=$(bash scripts/setup.sh)
cmake --preset "$preset" -B "$build_dir" -DVELK_WX_PREFIX="$wx_prefix" "${arguments[@]}" >/dev/null
# The build ends with the summary of what it made (scripts/release-summary.sh);
# make's own line after it is dropped, so that the summary ends the output.
cmake --build "$build_dir" -j 2 | sed -u '/Built target velk_summary$/d'
