#!/usr/bin/env bash
# Puts the linked installer at its final name, signed when a certificate is
# given:
#   finish-installer.sh LINKED INSTALLER [PKCS12 PASSWORD_FILE [TIMESTAMP_URL]]
# The final name appears only when the file is complete: the installer of an
# earlier build is removed first, the new one is copied or signed into
# INSTALLER.part and moved into place last. A build killed at any moment
# leaves no installer, never an unsigned or half-written one, and whatever it
# left does not stand in the way of the next build. A signed file must carry
# a signature of the configured certificate (whether this machine trusts its
# root is no matter here); its certificate is kept beside the installer as
# INSTALLER.signer.pem, for the summary.
set -euo pipefail
linked=$1 installer=$2 pkcs12=${3:-} password_file=${4:-} timestamp_url=${5:-}
part=$installer.part
here=$(dirname "$0")
# INSTALLER.signed: what an interrupted signing of earlier versions left.
rm -f "$installer" "$installer.signer.pem" "$installer.signed" "$part" "$part.certificate.pem"
fail() {
  rm -f "$part" "$part.certificate.pem"
  echo "$*. $(basename "$installer") was removed." >&2
  exit 1
}
if [ -z "$pkcs12" ]; then
  cp "$linked" "$part" || fail "The linked installer could not be copied"
else
  bash "$here/sign-installer.sh" "$linked" "$part" "$pkcs12" "$password_file" "$timestamp_url" ||
    fail "The installer was not signed"
  inspection=$(bash "$here/inspect-installer.sh" --expect-signer "$part.certificate.pem" "$part") || true
  grep -q '^expected signer: .*, matches$' <<<"$inspection" ||
    fail "The signed file carries no signature of the certificate in '$pkcs12': $(grep -E '^(signer|expected signer|NOT)' <<<"$inspection" | tr '\n' ' ')"
  mv -f "$part.certificate.pem" "$installer.signer.pem"
fi
mv -f "$part" "$installer"
