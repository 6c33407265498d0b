#!/usr/bin/env bash
# Signs the installer in place with Authenticode (SHA-256), right after the
# link. Usage: sign-installer.sh INSTALLER PKCS12 PASSWORD_FILE [TIMESTAMP_URL]
# The password is the first line of PASSWORD_FILE; it never appears on a
# command line. The signing time is SOURCE_DATE_EPOCH when that is set, so that
# a signed build can be reproduced byte for byte (a time stamp from a server
# cannot: leave TIMESTAMP_URL empty for that).
# Any failure removes the installer: nobody can pick up an unsigned one by
# mistake.
set -euo pipefail
installer=$1 pkcs12=$2 password_file=$3 timestamp_url=${4:-}

work=$(mktemp -d)
fail() {
  rm -f "$installer" "$installer.signed"
  echo "Signing failed: $*. $(basename "$installer") was removed." >&2
  exit 1
}
trap 'rm -rf "$work"' EXIT

[ -f "$pkcs12" ] && [ -r "$pkcs12" ] || fail "the PKCS#12 file '$pkcs12' is missing or cannot be read"
[ -f "$password_file" ] && [ -r "$password_file" ] ||
  fail "the password file '$password_file' is missing or cannot be read"

# The first line alone (a Windows line end is not part of it), into a file
# that only this user can read: both tools read their password from a file.
umask 077
password=
IFS= read -r password <"$password_file" || true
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
  fail "the password in '$password_file' does not open '$pkcs12' (wrong password, or not a PKCS#12 file)"
subject=$(openssl x509 -noout -subject -nameopt oneline <<<"$certificate" | sed 's/^subject=//')
purposes=$(openssl x509 -noout -ext extendedKeyUsage <<<"$certificate" 2>/dev/null || true)
[[ "$purposes" == *"Code Signing"* ]] ||
  fail "the certificate '$subject' in '$pkcs12' is not for code signing (its extended key usage lacks Code Signing)"

options=(-pkcs12 "$pkcs12" -readpass "$work/password" -h sha256 -n "VELK-360 Software Installer")
[ -z "${SOURCE_DATE_EPOCH:-}" ] || options+=(-time "$SOURCE_DATE_EPOCH")
[ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")
if ! output=$(osslsigncode sign "${options[@]}" -in "$installer" -out "$installer.signed" 2>&1); then
  fail "osslsigncode could not sign with '$pkcs12': $(echo "$output" | grep -v '^\s*$' | tail -n 3 | tr '\n' ' ')"
fi
mv -f "$installer.signed" "$installer"
echo "Signed $(basename "$installer") as '$subject'"
