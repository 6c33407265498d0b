#!/usr/bin/env bash
# The summary of a build: the inspection of the installer just built
# (scripts/inspect-installer.sh, every line read from the file), then the
# inputs that the build was asked to embed. A build with a stand-in says on
# its last line that it is not for release.
# The file passes only when every verdict of the inspection is good: both
# images intact and byte for byte the inputs (compared by the SHA-256 that
# the inspection reads in its one pass over the file), and for a signed
# build its one signature verified, against the system's roots and the chain
# that came with the certificate, and made by the configured certificate
# (its SHA-256 fingerprint, and its key), whose fingerprint is the pinned one
# when a signer is pinned; a driver setup signed, nested signatures
# included, only by signatures that verify. Otherwise the file and the
# summary are removed and the build fails.
# The summary is written to SUMMARY_FILE, and to standard error when the
# file fails.
# Usage: release-summary.sh FILE NAME SUMMARY_FILE APP_INPUT APP_NAMED DRIVER_INPUT DRIVER_NAMED [SIGNER [PINNED]]
#   FILE: the installer; NAME: the name that the summary gives it (its final
#         name, which it gets once it has passed)
#   *_INPUT: the file the build embedded; *_NAMED: the option's value (empty: a stand-in)
#   SIGNER: for a signed build, the configured certificate followed by its chain (PEM)
#   PINNED: the SHA-256 fingerprint that VELK_SIGNER_SHA256 pins (empty: none)
set -euo pipefail
file=$1 name=$2 summary_file=$3 app=$4 app_named=$5 driver=$6 driver_named=$7 signer=${8:-} pinned=${9:-}
pinned=${pinned,,}

rm -f "$summary_file"
options=()
if [ -n "$signer" ]; then
  roots=$(mktemp)
  trap 'rm -f "$roots"' EXIT
  cat /etc/ssl/certs/ca-certificates.crt "$signer" >"$roots" 2>/dev/null || true
  options=(--ca-file "$roots" --expect-signer "$signer")
fi
inspected=0
inspection=$(bash "$(dirname "$0")/inspect-installer.sh" "${options[@]}" "$file") || inspected=$?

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
if [ -n "$signer" ]; then
  text+="
$(printf '%-20s%s' "pinned signer:" "${pinned:-none (VELK_SIGNER_SHA256 is not set)}")"
fi
if [ -z "$app_named" ] || [ -z "$driver_named" ]; then
  text+="
NOT FOR RELEASE: this installer carries a stand-in, not the real program."
fi

# The verdicts that pass, one pattern a line; anything else fails.
sha='[0-9a-f]{64}'
passing=("application:   [0-9]+ bytes, SHA-256 $sha, intact \(gzip member of [0-9]+ bytes\)"
  "driver setup:  [0-9]+ bytes, SHA-256 $sha, intact")
signed="signer:        .*, certificate SHA-256 ($sha), (no time stamp|time stamp present), revocation not checked, verified"
if [ -n "$signer" ]; then
  passing+=("driver signer: (not signed|.*, verified)" "$signed" "expected signer: .*, matches")
else
  passing+=("driver signer: (not signed|.*, (NOT )?verified(: .*)?)" "signer:        not signed")
fi
problems=()
if [ "$inspected" = 2 ]; then
  problems+=("it could not be inspected")
elif refused=$(grep -m 1 '^NOT a VELK-360 installer' <<<"$inspection"); then
  problems+=("the inspection does not pass it: $refused")
else
  for pattern in "${passing[@]}"; do
    label=${pattern%%:*}:
    line=$(grep -m 1 "^$label" <<<"$inspection" || echo "no '$label' line")
    [[ "$line" =~ ^$pattern$ ]] || problems+=("the inspection does not pass it: $line")
  done
  if [ -n "$signer" ]; then
    while IFS= read -r line; do
      [[ "$line" =~ ^driver\ nested\ signer\ [0-9]+:\ .*,\ verified$ ]] ||
        problems+=("the inspection does not pass it: $line")
    done < <(grep '^driver nested signer ' <<<"$inspection" || true)
    nested=$(grep -m 1 '^nested signer ' <<<"$inspection") &&
      problems+=("it carries a nested signature, which a build never adds: $nested")
    if [ -n "$pinned" ] && [[ "$(grep -m 1 '^signer:' <<<"$inspection")" =~ ^$signed$ ]] &&
      [ "${BASH_REMATCH[1]}" != "$pinned" ]; then
      problems+=("it is signed by the certificate with SHA-256 ${BASH_REMATCH[1]}, not by the one that VELK_SIGNER_SHA256 pins ($pinned)")
    fi
  fi
  embedded() { sed -n "s/^$1 *[0-9]* bytes, SHA-256 \([0-9a-f]*\), .*/\1/p" <<<"$inspection"; }
  [ "$(embedded application:)" = "$(sha256sum <"$app" | cut -d' ' -f1)" ] ||
    problems+=("the application in it is not the application input")
  [ "$(embedded 'driver setup:')" = "$(sha256sum <"$driver" | cut -d' ' -f1)" ] ||
    problems+=("the driver setup in it is not the driver setup input")
fi
if [ ${#problems[@]} -gt 0 ]; then
  rm -f "$file" "$summary_file"
  echo "$text" >&2
  joined=$(printf '%s; ' "${problems[@]}")
  printf 'The build failed: %s. %s was removed.\n' "${joined%; }" "$(basename "$name")" >&2
  exit 1
fi
printf '%s\n' "$text" >"$summary_file"
