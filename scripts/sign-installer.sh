#!/usr/bin/env bash
# Signs the installer in place with Authenticode (SHA-256), right after the
# link, or only checks what a signing needs:
#   sign-installer.sh INSTALLER PKCS12 PASSWORD_FILE [TIMESTAMP_URL]
#   sign-installer.sh --check PKCS12 PASSWORD_FILE [TIMESTAMP_URL]
# The checks, the same in both: both files are readable, the password opens
# the PKCS#12 file, its certificate is for code signing and valid now (and,
# without a time stamp, a warning when it expires within 30 days).
# The password is the first line of PASSWORD_FILE without a UTF-8 byte-order
# mark or a Windows line end; it never appears on a command line. The signing
# time is SOURCE_DATE_EPOCH when that is set (and not empty), so that a signed
# build can be reproduced byte for byte (a time stamp from a server cannot:
# leave TIMESTAMP_URL empty for that).
# A failed signing removes the installer: nobody can pick up an unsigned one by
# mistake.
set -euo pipefail
export LC_ALL=C
check_only=no
if [ "${1:-}" = --check ]; then
  check_only=yes
  shift
  installer=
else
  installer=$1
  shift
fi
pkcs12=$1 password_file=$2 timestamp_url=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
refuse() {
  if [ "$check_only" = yes ]; then
    echo "$*" >&2
  else
    rm -f "$installer" "$installer.signed"
    echo "Signing failed: $*. $(basename "$installer") was removed." >&2
  fi
  exit 1
}
readable() { # OPTION PATH
  [ -e "$2" ] || refuse "$1 names a file that does not exist: '$2'"
  [ -f "$2" ] || refuse "$1 names something that is not a regular file: '$2'"
  [ -r "$2" ] || refuse "$1 names a file that cannot be read: '$2'"
}
readable VELK_SIGN_PKCS12 "$pkcs12"
readable VELK_SIGN_PASSWORD_FILE "$password_file"

# The first line alone, into a file that only this user can read: both tools
# read their password from a file. Editors on Windows save a byte-order mark
# and a CR, which are not part of the password.
umask 077
password=
IFS= read -r password <"$password_file" || true
password=${password#$'\xEF\xBB\xBF'}
password=${password%$'\r'}
printf '%s\n' "$password" >"$work/password"
unset password

# OpenSSL 3 opens files made with the old RC2 and 3DES ciphers only with -legacy.
certificate=
for legacy in "" -legacy; do
  if certificate=$(openssl pkcs12 $legacy -in "$pkcs12" -passin "file:$work/password" -nokeys -clcerts 2>/dev/null) &&
    [ -n "$certificate" ]; then
    break
  fi
  certificate=
done
[ -n "$certificate" ] ||
  refuse "VELK_SIGN_PASSWORD_FILE: the password in '$password_file' does not open '$pkcs12' (wrong password, or not a PKCS#12 file)"
subject=$(openssl x509 -noout -subject -nameopt oneline <<<"$certificate" | sed 's/^subject=//')
purposes=$(openssl x509 -noout -ext extendedKeyUsage <<<"$certificate" 2>/dev/null || true)
[[ "$purposes" == *"Code Signing"* ]] ||
  refuse "VELK_SIGN_PKCS12: the certificate '$subject' in '$pkcs12' is not for code signing (its extended key usage lacks Code Signing)"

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

options=(-pkcs12 "$pkcs12" -readpass "$work/password" -h sha256 -n "VELK-360 Software Installer")
[ -z "${SOURCE_DATE_EPOCH:-}" ] || options+=(-time "$SOURCE_DATE_EPOCH")
[ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")
if ! output=$(osslsigncode sign "${options[@]}" -in "$installer" -out "$installer.signed" 2>&1); then
  refuse "osslsigncode could not sign with '$pkcs12': $(echo "$output" | grep -v '^\s*$' | tail -n 3 | tr '\n' ' ')"
fi
mv -f "$installer.signed" "$installer"
echo "Signed $(basename "$installer") as '$subject'"
