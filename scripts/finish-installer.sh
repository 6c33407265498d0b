#!/usr/bin/env bash
# Puts the linked installer at its final name, signed when a certificate is
# given, once it has passed the summary's checks:
#   finish-installer.sh LINKED INSTALLER SUMMARY_FILE APP_INPUT APP_NAMED DRIVER_INPUT DRIVER_NAMED
#                       [PKCS12 PASSWORD_FILE [TIMESTAMP_URL [PINNED [DRIVER_PINNED]]]]
# (the inputs as scripts/release-summary.sh takes them; PKCS12 empty: not
# signed; PINNED the fingerprint that VELK_SIGNER_SHA256 pins, DRIVER_PINNED
# the one that VELK_DRIVER_SIGNER_SHA256 pins, of the certificate that must
# have signed the driver setup, for a signed build or not). The installer
# and the summary of an earlier build are removed first; the new file is
# copied or signed into INSTALLER.part, inspected and compared with the
# inputs there (for a signed file: its one signature verifies and is of the
# configured certificate, and of the pinned one; a driver setup signed by the
# pinned vendor), flushed to the disk, and
# only then moved to its final name, after its summary. A build killed at any
# moment leaves no installer at the final name that was not fully checked,
# and whatever it left does not stand in the way of the next build.
set -euo pipefail
linked=$1 installer=$2 summary=$3 inputs=("${@:4:4}")
pkcs12=${8:-} password_file=${9:-} timestamp_url=${10:-} pinned=${11:-} driver_pinned=${12:-}
part=$installer.part
here=$(dirname "$0")
rm -f "$installer" "$summary" "$part" "$part.certificate.pem" "$summary.part"
fail() {
  rm -f "$part" "$part.certificate.pem" "$summary.part"
  echo "$*. $(basename "$installer") was removed." >&2
  exit 1
}
signer=
if [ -z "$pkcs12" ]; then
  cp "$linked" "$part" || fail "The linked installer could not be copied"
else
  bash "$here/sign-installer.sh" "$linked" "$part" "$pkcs12" "$password_file" "$timestamp_url" "$pinned" ||
    fail "The installer was not signed"
  signer=$part.certificate.pem
fi
# The summary says what failed, and removes the file.
bash "$here/release-summary.sh" "$part" "$installer" "$summary.part" "${inputs[@]}" "$signer" "$pinned" \
  "$driver_pinned" || {
  rm -f "$part.certificate.pem"
  exit 1
}
rm -f "$part.certificate.pem"
sync "$part" "$summary.part"
mv -f "$summary.part" "$summary"
mv -f "$part" "$installer"
sync "$(dirname "$installer")"
