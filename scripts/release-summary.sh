#!/usr/bin/env bash
# The summary of a build: the inspection of the installer just built
# (scripts/inspect-installer.sh, every line read from the file), then the
# inputs that the build was asked to embed. The images in the file must be
# byte for byte those inputs; when they are not, or the file cannot be read as
# an installer, the installer is removed and the build fails. A build with a
# stand-in says on its last line that it is not for release.
# The summary is written to SUMMARY_FILE and, unless VELK_SUMMARY_QUIET is
# set (scripts/build.sh prints it itself, last), to standard output.
# Usage: release-summary.sh INSTALLER SUMMARY_FILE APP_INPUT APP_NAMED DRIVER_INPUT DRIVER_NAMED [SIGNER]
#   *_INPUT: the file the build embedded; *_NAMED: the option's value (empty: a stand-in)
#   SIGNER: for a signed build, the configured certificate (PEM): the file must
#           carry a signature of it, whether or not this machine trusts its root
set -euo pipefail
installer=$1 summary_file=$2 app=$3 app_named=$4 driver=$5 driver_named=$6 signer=${7:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$summary_file"
inspected=0
expect=()
[ -z "$signer" ] || expect=(--expect-signer "$signer")
inspection=$(bash "$(dirname "$0")/inspect-installer.sh" --extract "$work" "${expect[@]}" "$installer") ||
  inspected=$?

input() { # LABEL NAMED FILE
  if [ -z "$2" ]; then
    printf '%-20s%s\n' "$1" "stand-in ($3)"
  else
    printf '%-20s%s\n' "$1" "$2"
  fi
}
text="== VELK-360 installer build
$inspection
$(input "application input:" "$app_named" "$app")
$(input "driver setup input:" "$driver_named" "$driver")"
if [ -z "$app_named" ] || [ -z "$driver_named" ]; then
  text+="
NOT FOR RELEASE: this installer carries a stand-in, not the real program."
fi

problems=()
[ "$inspected" != 2 ] || problems+=("it could not be inspected")
cmp -s "$work/VELK-360.exe" "$app" || problems+=("the application in it is not the application input")
cmp -s "$work/CDM212364_Setup.exe" "$driver" || problems+=("the driver setup in it is not the driver setup input")
if [ -n "$signer" ] && ! grep -q '^expected signer: .*, matches$' <<<"$inspection"; then
  problems+=("it carries no signature of the configured certificate")
fi
if [ ${#problems[@]} -gt 0 ]; then
  rm -f "$installer"
  echo "$text" >&2
  printf 'The build failed: %s. %s was removed.\n' "$(IFS=';'; echo "${problems[*]}" | sed 's/;/; /g')" \
    "$(basename "$installer")" >&2
  exit 1
fi
printf '%s\n' "$text" >"$summary_file"
[ -n "${VELK_SUMMARY_QUIET:-}" ] || printf '%s\n' "$text"
