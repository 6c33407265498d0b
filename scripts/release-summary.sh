#!/usr/bin/env bash
# Prints what a build of the installer made: the installer, each embedded
# input (or "stand-in"), and who signed it. A build with a stand-in says on its
# last line that it is not for release.
# Usage: release-summary.sh INSTALLER APP_INPUT DRIVER_INPUT (empty: stand-in)
set -euo pipefail
installer=$1 app=$2 driver=$3

describe() { # path, size in bytes, SHA-256; an input that is not named: stand-in
  if [ -z "$1" ]; then
    echo "stand-in"
  else
    echo "$1, $(stat -c %s "$1") bytes, SHA-256 $(sha256sum "$1" | cut -d' ' -f1)"
  fi
}

# The signer as the signature in the file names it (verify fails here when the
# root is not trusted on this machine, but still reads the signature).
verify=$(osslsigncode verify -in "$installer" 2>/dev/null || true)
subject=$(echo "$verify" | sed -n "/Signer's certificate:/,\$ s/^\s*Subject: //p" | head -n 1)
issuer=$(echo "$verify" | sed -n "/Signer's certificate:/,\$ s/^\s*Issuer : //p" | head -n 1)
signer="not signed"
[ -z "$subject" ] || signer="$subject (issued by $issuer)"

echo "== VELK-360 installer build"
echo "installer:    $(describe "$installer")"
echo "application:  $(describe "$app")"
echo "driver setup: $(describe "$driver")"
echo "signer:       $signer"
if [ -z "$app" ] || [ -z "$driver" ]; then
  echo "NOT FOR RELEASE: this installer carries a stand-in, not the real program."
fi
