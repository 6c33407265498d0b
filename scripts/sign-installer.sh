#!/usr/bin/env bash
# Signs the linked installer with Authenticode (SHA-256) into a file of its
# own, or only checks what a signing needs:
#   sign-installer.sh LINKED SIGNED PKCS12 PASSWORD_FILE [TIMESTAMP_URL [PINNED]]
#   sign-installer.sh --check PKCS12 PASSWORD_FILE [TIMESTAMP_URL [PINNED]]
# The checks, the same in both: VELK_SIGN_SECONDS is a whole number of
# seconds, at least 1; PINNED (VELK_SIGNER_SHA256), when given, is a SHA-256
# fingerprint; both files are readable, the password opens the PKCS#12 file,
# which holds a key, and its certificate is for code signing, valid now
# (and, without a time stamp, a warning when it expires within 30 days) and
# the pinned one.
# The password is the first line of PASSWORD_FILE without a UTF-8 byte-order
# mark or a Windows line end; it never appears on a command line and is never
# written to a file: the tools read it from a pipe, so nothing holding it
# outlives this script, however it ends. The signing time is
# SOURCE_DATE_EPOCH when that is set (and not empty), so that a signed build
# can be reproduced byte for byte (a time stamp from a server cannot: leave
# TIMESTAMP_URL empty for that). A time-stamp server is waited for at most
# VELK_SIGN_SECONDS (300) seconds.
# SIGNED is written only by a signing that succeeded, and the certificate that
# signs, followed by the other certificates in the PKCS#12 file (its chain),
# is written to SIGNED.certificate.pem, for the check of the signature
# (scripts/release-summary.sh); a failed signing removes both.
set -euo pipefail
export LC_ALL=C
check_only=no
if [ "${1:-}" = --check ]; then
  check_only=yes
  shift
  linked= signed=
else
  linked=$1 signed=$2
  shift 2
fi
pkcs12=$1 password_file=$2 timestamp_url=${3:-} pinned=${4:-}

refuse() {
  if [ "$check_only" = yes ]; then
    echo "$*" >&2
  else
    rm -f "$signed" "$signed.certificate.pem"
    echo "Signing failed: $*." >&2
  fi
  exit 1
}
readable() { # OPTION PATH
  [ -e "$2" ] || refuse "$1 names a file that does not exist: '$2'"
  [ -f "$2" ] || refuse "$1 names something that is not a regular file: '$2'"
  [ -r "$2" ] || refuse "$1 names a file that cannot be read: '$2'"
}
# timeout reads 0 as no limit at all.
seconds=${VELK_SIGN_SECONDS:-300}
[[ "$seconds" =~ ^0*[1-9][0-9]*$ ]] ||
  refuse "VELK_SIGN_SECONDS must be a whole number of seconds, at least 1: '$seconds'"
[ -z "$pinned" ] || [[ "$pinned" =~ ^[0-9a-fA-F]{64}$ ]] ||
  refuse "VELK_SIGNER_SHA256 must be a SHA-256 fingerprint, 64 hexadecimal digits: '$pinned'"
readable VELK_SIGN_PKCS12 "$pkcs12"
readable VELK_SIGN_PASSWORD_FILE "$password_file"

# The first line alone. Editors on Windows save a byte-order mark and a CR,
# which are not part of the password.
password=
IFS= read -r password <"$password_file" || true
password=${password#$'\xEF\xBB\xBF'}
password=${password%$'\r'}
# Runs a command with the password readable at /dev/fd/3, a pipe.
with_password() { "$@" 3< <(printf '%s\n' "$password"); }

# OpenSSL 3 opens files made with the old RC2 and 3DES ciphers only with
# -legacy. The bags are listed without taking the key out of the file.
bags=
for legacy in "" -legacy; do
  bags=$(with_password openssl pkcs12 $legacy -in "$pkcs12" -passin fd:3 -info -noout 2>&1) && break
  bags=
done
[ -n "$bags" ] ||
  refuse "VELK_SIGN_PASSWORD_FILE: the password in '$password_file' does not open '$pkcs12' (wrong password, or not a PKCS#12 file)"
[[ "$bags" == *"Keybag"* || "$bags" == *"Key bag"* ]] ||
  refuse "VELK_SIGN_PKCS12: '$pkcs12' holds no private key, only certificates, which cannot sign"
certificate=$(with_password openssl pkcs12 $legacy -in "$pkcs12" -passin fd:3 -nokeys -clcerts 2>/dev/null) || certificate=
[ -n "$certificate" ] || refuse "VELK_SIGN_PKCS12: '$pkcs12' holds no certificate of its key"
subject=$(openssl x509 -noout -subject -nameopt oneline <<<"$certificate" | sed 's/^subject=//')
purposes=$(openssl x509 -noout -ext extendedKeyUsage <<<"$certificate" 2>/dev/null || true)
[[ "$purposes" == *"Code Signing"* ]] ||
  refuse "VELK_SIGN_PKCS12: the certificate '$subject' in '$pkcs12' is not for code signing (its extended key usage lacks Code Signing)"
fingerprint=$(openssl x509 -noout -fingerprint -sha256 <<<"$certificate" | sed 's/^.*=//; s/://g')
[ -z "$pinned" ] || [ "${fingerprint,,}" = "${pinned,,}" ] ||
  refuse "VELK_SIGNER_SHA256: the certificate '$subject' in '$pkcs12' has the SHA-256 fingerprint ${fingerprint,,}, not the pinned ${pinned,,}"

# Windows checks a signature without a time stamp against the time at which
# the installer is run: a certificate that is not valid now makes an
# installer that nobody trusts from the day it ships.
not_before=$(openssl x509 -noout -startdate <<<"$certificate" | sed 's/^notBefore=//')
not_after=$(openssl x509 -noout -enddate <<<"$certificate" | sed 's/^notAfter=//')
[ "$(date -u -d "$not_before" +%s)" -le "$(date -u +%s)" ] ||
  refuse "VELK_SIGN_PKCS12: the certificate '$subject' in '$pkcs12' is not valid yet (from $not_before)"
openssl x509 -noout -checkend 0 <<<"$certificate" >/dev/null ||
  refuse "VELK_SIGN_PKCS12: the certificate '$subject' in '$pkcs12' expired on $not_after"
if [ -z "$timestamp_url" ] && ! openssl x509 -noout -checkend $((30 * 24 * 3600)) <<<"$certificate" >/dev/null; then
  echo "VELK_SIGN_PKCS12: the certificate '$subject' expires on $not_after, within 30 days, and without" \
    "VELK_SIGN_TIMESTAMP_URL the signature is not trusted after that" >&2
fi
[ "$check_only" = no ] || exit 0

options=(-pkcs12 "$pkcs12" -readpass /dev/fd/3 -h sha256 -n "VELK-360 Software Installer")
[ -z "${SOURCE_DATE_EPOCH:-}" ] || options+=(-time "$SOURCE_DATE_EPOCH")
[ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")
# What an interrupted signing left would make osslsigncode refuse to write.
rm -f "$signed" "$signed.certificate.pem"
# --foreground: in the build's process group, so that whatever ends the build
# (Ctrl-C, a closed terminal, a CI time-out) ends the signing too.
status=0
output=$(with_password timeout --foreground "$seconds" osslsigncode sign "${options[@]}" -in "$linked" \
  -out "$signed" 2>&1) || status=$?
[ "$status" != 124 ] ||
  refuse "osslsigncode did not finish within $seconds s (a time-stamp server that does not answer?)"
[ "$status" = 0 ] ||
  refuse "osslsigncode could not sign with '$pkcs12': $(echo "$output" | grep -v '^\s*$' | tail -n 3 | tr '\n' ' ')"
chain=$(with_password openssl pkcs12 $legacy -in "$pkcs12" -passin fd:3 -nokeys -cacerts 2>/dev/null) || chain=
printf '%s\n%s\n' "$certificate" "$chain" >"$signed.certificate.pem"
echo "Signed as '$subject'"
