#!/usr/bin/env bash
# The summary of a build: the inspection of the installer just built
# (scripts/inspect-installer.sh, every line read from the file), then the
# inputs that the build was asked to embed and the pinned certificates. A
# build with a stand-in says on its last line that it is not for release.
# The file passes only when every verdict of the inspection is good, as
# scripts/release-verdicts.py reads them from the verdicts that the
# inspection writes as JSON, not from its lines: both images intact and byte
# for byte the inputs (compared by the SHA-256 that the inspection reads in
# its one pass over the file), and for a signed build its one signature
# verified, against the system's roots and the chain that came with the
# certificate, and made by the configured certificate (its SHA-256
# fingerprint, and its key), whose fingerprint is the pinned one when a
# signer is pinned; when a vendor is pinned, a driver setup whose every
# signature is the vendor's (by the pinned certificate, or by one of its
# subject and issuer), one by the pinned certificate verified, else, for a
# signed build, signed, nested signatures included, only by signatures that
# verify, or not signed.
# Otherwise the file and the summary are removed and the build fails.
# The summary is written to SUMMARY_FILE, and to standard error when the
# file fails.
# Usage: release-summary.sh FILE NAME SUMMARY_FILE APP_INPUT APP_NAMED DRIVER_INPUT DRIVER_NAMED
#                           [SIGNER [PINNED [DRIVER_PINNED]]]
#   FILE: the installer; NAME: the name that the summary gives it (its final
#         name, which it gets once it has passed)
#   *_INPUT: the file the build embedded; *_NAMED: the option's value (empty: a stand-in)
#   SIGNER: for a signed build, the configured certificate followed by its chain (PEM); empty: not signed
#   PINNED: the SHA-256 fingerprint that VELK_SIGNER_SHA256 pins (empty: none)
#   DRIVER_PINNED: the one that VELK_DRIVER_SIGNER_SHA256 pins (empty: none)
set -euo pipefail
file=$1 name=$2 summary_file=$3 app=$4 app_named=$5 driver=$6 driver_named=$7 signer=${8:-} pinned=${9:-}
driver_pinned=${10:-}
here=$(dirname "$0")

rm -f "$summary_file"
# A folder of its own, which nobody else can write into: the roots that the
# inspection trusts are written there.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
verdicts=$scratch/verdicts.json
: >"$verdicts"
options=(--json "$verdicts")
judged=(--pinned "$pinned" --driver-pinned "$driver_pinned")
if [ -n "$signer" ]; then
  cat /etc/ssl/certs/ca-certificates.crt "$signer" >"$scratch/roots.pem" 2>/dev/null || true
  options+=(--ca-file "$scratch/roots.pem" --expect-signer "$signer")
  judged+=(--signed)
fi
inspected=0
inspection=$(bash "$here/inspect-installer.sh" "${options[@]}" "$file") || inspected=$?
# An inspection that failed in itself gave no verdicts, whatever it wrote.
[ "$inspected" != 2 ] || : >"$verdicts"
judgement=$(/usr/bin/python3 "$here/release-verdicts.py" "$verdicts" "$app" "$driver" "${judged[@]}") ||
  judgement="problem: its verdicts could not be read"

input() { # LABEL NAMED FILE
  if [ -z "$2" ]; then
    printf '%-20s%s\n' "$1" "stand-in ($3)"
  else
    printf '%-20s%s\n' "$1" "$2"
  fi
}
# The file by the name it gets, where the inspection names the path that it
# read (escaped).
shown=$(while IFS= read -r line; do
  [[ "$line" =~ ^installer:\ {5}.*(, [0-9]+ bytes, SHA-256 [0-9a-f]{64})$ ]] && line="installer:     $name${BASH_REMATCH[1]}"
  printf '%s\n' "$line"
done <<<"$inspection")
text="== VELK-360 installer build
$shown
$(input "application input:" "$app_named" "$app")
$(input "driver setup input:" "$driver_named" "$driver")"
problems=()
while IFS= read -r line; do
  case $line in
  "summary: "*) text+=$'\n'"${line#summary: }" ;;
  "problem: "*) problems+=("${line#problem: }") ;;
  esac
done <<<"$judgement"
if [ -z "$app_named" ] || [ -z "$driver_named" ]; then
  text+="
NOT FOR RELEASE: this installer carries a stand-in, not the real program."
fi

if [ ${#problems[@]} -gt 0 ]; then
  rm -f "$file" "$summary_file"
  echo "$text" >&2
  joined=$(printf '%s; ' "${problems[@]}")
  printf 'The build failed: %s. %s was removed.\n' "${joined%; }" "$(basename "$name")" >&2
  exit 1
fi
printf '%s\n' "$text" >"$summary_file"
