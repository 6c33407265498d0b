#!/usr/bin/env bash
# Reads an installer file, one built here or one from anywhere else, and
# prints what is in it, every line read from the file itself and escaped
# (\n, \u202e, \\; also what renders as nothing or over another letter,
# \u3164, \u0336), so that every line begins with one of these labels:
#   installer:     its path, size and SHA-256
#   application:   the embedded application, inflated: size, SHA-256, and
#                  "intact" or "DAMAGED: <cause>" as the installer checks it
#   driver setup:  the embedded driver setup program, the same
#   driver signer: the Authenticode signer of the driver setup program
#   driver nested signer N: each signature nested in that one
#   signer:        the installer's own signer
#   nested signer N: each signature nested in the installer's
# A signer line reads "not signed", or the certificate's subject, issuer and
# SHA-256 fingerprint, whether a time stamp is present, "revocation not
# checked", and "verified" or "NOT verified: <cause>", each signature judged
# alone (osslsigncode against the system's root certificates or those in
# --ca-file, offline: nothing is fetched from the addresses that the
# certificates name, so revocation is not checked; on the file itself for
# the first signature and on a copy in memory for each nested one). A time
# stamp counts only when its own signature verifies against the same roots:
# a signature whose time stamp does not is not verified. A signature is not
# verified either when the file holds anything besides its
# signatures: the certificate table must end the file and hold one entry,
# the signature and fewer than 8 zero bytes of alignment.
# With --expect-signer, a line "expected signer:" says whether the
# certificate in that file made the installer's signature ("matches"): the
# signer's certificate has the same SHA-256 fingerprint, and the signature
# verifies over these bytes with its key, whoever trusts its root.
# A file that is no VELK-360 installer (anything that is not a regular file,
# whose headers reach past its end or past what Windows loads, that is not a
# 64-bit Windows GUI program or has no or several payload sections) gets one
# line "NOT a VELK-360 installer: <why>", from its headers alone. The file is
# read once, as a stream, in bounded memory, and nothing is written to disk
# unless --extract or --json asks for it; every outside tool has a time limit.
# Exit code 0 when both images are intact and every signature verifies (and
# the expected signer matches), 1 otherwise (also for a file that is no
# VELK-360 installer), 2 when the inspection itself failed (an option that
# names no readable file, or no certificate, a tool that does not answer,
# an osslsigncode older than 2.9, which cannot judge a signature as asked,
# output that cannot be written), with a line that says so.
#   inspect-installer.sh [--ca-file ROOTS.pem] [--expect-signer CERT.pem] [--extract DIR] [--json FILE]
#                        INSTALLER
# --json writes the verdicts into FILE as JSON too, for a program to decide
# from (scripts/release-verdicts.py), every text in it escaped as the lines
# are; after exit code 2 FILE holds nothing.
# --extract writes the inflated application, its gzip member as stored and
# the driver setup program into DIR, each under its name in facts.toml
# (VELK-360.exe, VELK-360.exe.gz, CDM212364_Setup.exe), for a comparison with
# the files they were built from.
set -euo pipefail
# Debian's Python, which has the cryptography package that scripts/setup.sh
# installs, whatever python3 comes first in PATH.
exec /usr/bin/python3 "$(dirname "$0")/inspect-installer.py" "$@"
