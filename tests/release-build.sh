#!/usr/bin/env bash
# The release path as an engineer takes it, with scripts/build.sh in build
# folders of its own, rebuilding in the same folder, with inputs of any date:
# the installer is always made from what the inputs contain, every summary
# line is read from the installer file, a file gets its final name only when
# every verdict on it is good, bad inputs are refused at once with the
# option's name and leave no installer, and scripts/inspect-installer.sh
# tells a good file from a changed, damaged, forged or hostile one.
# The application input is seeded synthetic data; the driver setup is the
# stand-in padded to the real size, so that it still runs.
# The tables run as ctest tests of their own (tests/CMakeLists.txt): "setup"
# makes the inputs and the throwaway certificates in WORK_DIR/shared; each
# other part works in a copy of it, WORK_DIR/PART, which stays after a run.
# Compiling is the slow part, and only the one pair of folders that must come
# out byte for byte the same is compiled from nothing, without the compiler
# cache; every other build takes its objects from the cache (which the
# project's own build fills) or rebuilds a folder that is compiled already.
# Usage: release-build.sh SOURCE_DIR WORK_DIR STANDIN_DRIVER setup|pair|builds|inspections|summaries|failures|installs
set -euo pipefail
source_dir=$1 standin=$3 part=$4
unset SOURCE_DATE_EPOCH
if [ "$part" = setup ]; then
  rm -rf "$2"
  work=$2/shared
  mkdir -p "$work"
else
  work=$2/$part
  rm -rf "$work"
  cp -a "$2/shared" "$work"
fi
cd "$work"
row= # the case of a table that runs, named in every failure
fail() {
  echo "FAIL: ${row:+$row: }$*" >&2
  echo "The files of this run stay in $work until the next run." >&2
  exit 1
}
source "$source_dir/scripts/facts.sh"

log=$work/build.log
build() { # build.sh --installer FOLDER ARGUMENTS ...; gives its exit code, output in $log
  local status=0
  (cd "$work" && bash "$source_dir/scripts/build.sh" --installer "$@") >"$log" 2>&1 || status=$?
  return $status
}
must_build() { build "$@" || { cat "$log" >&2; fail "build.sh --installer $* failed"; }; }
summary() { sed -n '/^== VELK-360 installer build$/,$p' "$log"; }
expect_in() { # FILE TEXT
  grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "$(basename "$1") lacks '$2'"; }
}
hash_of() { sha256sum "$1" | cut -d' ' -f1; }
inspect() { # ARGUMENTS ...: the inspection into $work/inspection, its exit code in $inspected
  inspected=0
  bash "$source_dir/scripts/inspect-installer.sh" "$@" >"$work/inspection" 2>&1 || inspected=$?
}
# Flips one byte of FILE into COPY: in the middle of the embedded driver
# setup image ("driver"), of the application's gzip member ("application"),
# or in the program's code ("code").
damaged_copy() { # FILE COPY driver|application|code
  python3 - "$@" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
driver = open("CDM212364_Setup.exe", "rb").read()
record = data.find(b"VELK360P")
app_offset, app_extent = struct.unpack_from("<II", data, record + 12)
at = {"driver": data.find(driver) + len(driver) // 2, "application": record + app_offset + app_extent // 2,
      "code": 0x1000 + 100}[sys.argv[3]]
data[at] ^= 0x5A
open(sys.argv[2], "wb").write(data)
PY
}

# osslsigncode as some cases need it, set by VELK_FAKE: "fail-sign" fails
# every signing, "stall-verify" touches VELK_FAKE_STALLED and waits at a
# verification, "swap-before-verify" moves VELK_SWAP_FROM over VELK_SWAP_TO
# before it verifies, "2.5" answers as Debian 12's own osslsigncode (its
# version 2.5, and no -index, -ignore-cdp or -ignore-crl); otherwise, and for
# everything else, the real one.
with_fake_osslsigncode() { # VARIABLE=VALUE ... COMMAND ...
  env PATH="$work/fake:$PATH" VELK_REAL_OSSLSIGNCODE="$(command -v osslsigncode)" "$@"
}

fingerprint() { openssl x509 -noout -fingerprint -sha256 -in "$1" | sed 's/^.*=//; s/://g' | tr A-F a-f; }
# The time of a time stamp: 200 days ago, when the expired certificates were
# valid, and the time-stamping ones too.
stamped=$(($(date +%s) - 200 * 86400))
certificate() { /usr/bin/python3 "$source_dir/tests/make-certificate.py" "$@"; }
sign_copy() { # OSSLSIGNCODE-SIGN-OPTIONS ...
  osslsigncode sign "$@" -readpass password.txt -time 1700000000 >/dev/null || fail "osslsigncode sign $* failed"
}
# The driver setup without a signature (the stand-in padded to the real
# size) signed into OUT by each "HASH PKCS12 [TSA]" in turn, the later ones
# nested in the first, as a vendor signs, each time-stamped by TSA (the
# name of its certificate and key) where one is given; cut first by what
# the signatures add, so that OUT is of the real size too. A time stamp
# carries random numbers whose encoding may be a byte longer or shorter, so
# the signatures are made again until they add the same.
signed_driver() { # OUT "HASH PKCS12 [TSA]" ...
  local out=$1 size attempt
  shift
  size=$(stat -c %s standin-driver.exe)
  for attempt in $(seq 1 20); do
    sign_in_turn standin-driver.exe "$out.trial" "$@"
    head -c $((2 * size - $(stat -c %s "$out.trial"))) standin-driver.exe >"$out.cut"
    sign_in_turn "$out.cut" "$out" "$@"
    rm -f "$out.trial" "$out.cut"
    [ "$(stat -c %s "$out")" != "$size" ] || return 0
  done
  fail "the signed driver setup $out is not of the input's size after $attempt signings"
}
sign_in_turn() { # IN OUT "HASH PKCS12 [TSA]" ...
  local from=$1 out=$2 nest=() hash pkcs12 tsa stamp step
  shift 2
  cp "$from" "$out.0"
  for step in "$@"; do
    read -r hash pkcs12 tsa <<<"$step"
    stamp=()
    [ -z "$tsa" ] || stamp=(-TSA-certs "$tsa.pem" -TSA-key "$tsa.key" -TSA-time "$stamped")
    sign_copy -h "$hash" "${nest[@]}" "${stamp[@]}" -pkcs12 "$pkcs12" -in "$out.0" -out "$out.1"
    mv -f "$out.1" "$out.0"
    nest=(-nest)
  done
  mv -f "$out.0" "$out"
}
if [ "$part" != setup ]; then
  codesigning_sha256=$(fingerprint codeSigning.pem)
  vendor_sha256=$(fingerprint vendor.pem)
  signer="signer:        CN=VELK Throwaway Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $codesigning_sha256, no time stamp, revocation not checked"
fi
# The signing options of a release, the signer and the driver setup's vendor
# pinned.
signing=(-DVELK_SIGN_PKCS12=codeSigning.p12 -DVELK_SIGN_PASSWORD_FILE=password-bom.txt
  "-DVELK_SIGNER_SHA256=${codesigning_sha256:-}" "-DVELK_DRIVER_SIGNER_SHA256=${vendor_sha256:-}")
# Nothing signed and nothing pinned: without a signing, the throwaway
# vendor's root is not trusted (it comes only as the chain of the PKCS#12
# file that signs), and a pinned vendor would fail the build.
not_signed=(-DVELK_SIGN_PKCS12= -DVELK_SIGN_PASSWORD_FILE= -DVELK_SIGNER_SHA256= -DVELK_DRIVER_SIGNER_SHA256=)
inputs=(-DVELK_APP_EXE=VELK-360.exe -DVELK_DRIVER_SETUP=CDM212364_Setup.exe)
installer=$work/first/VELK-360-Setup.exe
second=$work/second-build-elsewhere/VELK-360-Setup.exe

case $part in
setup)
perl "$source_dir/scripts/make-sample-file.pl" 9529376 360 VELK-360.exe
perl "$source_dir/scripts/make-sample-file.pl" $((2264632 - $(stat -c %s "$standin"))) 212 padding
cat "$standin" padding >standin-driver.exe

# Nothing secret in the tree: a root and publishers made for this run only.
umask 077
printf 'throwaway password\n' >password.txt
# As a Windows editor saves it: a byte-order mark and a CR, not part of the password.
printf '\xef\xbb\xbfthrowaway password\r\n' >password-bom.txt
printf 'not the password\n' >wrong-password.txt
certificate root "/CN=VELK Throwaway Root" root.key root.pem
while IFS='|' read -r file name purpose from to; do
  certificate leaf "$name" "$purpose" "$from" "$to" root.key root.pem "$file.key" "$file.pem"
  openssl pkcs12 -export -in "$file.pem" -inkey "$file.key" -certfile root.pem -out "$file.p12" \
    -passout file:password.txt
done <<'CERTIFICATES'
codeSigning|/CN=VELK Throwaway Publisher/O=VELK Test|codeSigning|-1|365
vendor|/CN=VELK Throwaway Driver Vendor/O=VELK Test|codeSigning|-1|365
renewed|/CN=VELK Renewed Publisher/O=VELK Test|codeSigning|-1|730
serverAuth|/CN=VELK Throwaway Server/O=VELK Test|serverAuth|-1|365
expired|/CN=VELK Expired Publisher/O=VELK Test|codeSigning|-400|-1
soon|/CN=VELK Soon Expired Publisher/O=VELK Test|codeSigning|-1|10
future|/CN=VELK Future Publisher/O=VELK Test|codeSigning|10|400
sameSubject|/CN=VELK Throwaway Publisher/O=VELK Test|codeSigning|-1|365
vendorOld|/CN=VELK Throwaway Driver Vendor/O=VELK Test|codeSigning|-400|-1
tsa|/CN=VELK Throwaway Time Stamps/O=VELK Test|timeStamping|-500|365
CERTIFICATES
# A time-stamping authority whose root nobody trusts.
certificate root "/CN=VELK Untrusted Time Stamp Root" untrusted-tsa-root.key untrusted-tsa-root.pem
certificate leaf "/CN=VELK Untrusted Time Stamps/O=VELK Test" timeStamping -500 365 untrusted-tsa-root.key \
  untrusted-tsa-root.pem untrusted-tsa.key untrusted-tsa.pem
# A forgery: the publisher's names and serial number, under a root of the
# same name, with keys of its own.
certificate root "/CN=VELK Throwaway Root" forged-root.key forged-root.pem
certificate leaf "/CN=VELK Throwaway Publisher/O=VELK Test" codeSigning -1 365 forged-root.key forged-root.pem \
  forged.key forged.pem "serial=$(openssl x509 -noout -serial -in codeSigning.pem | cut -d= -f2)"
openssl pkcs12 -export -in forged.pem -inkey forged.key -certfile forged-root.pem -out forged.p12 \
  -passout file:password.txt
# The publisher's key in a second certificate of its own (as when it is reissued).
cp codeSigning.key reissued.key
certificate leaf "/CN=VELK Throwaway Publisher/O=VELK Test" codeSigning -1 365 root.key root.pem reissued.key \
  reissued.pem
openssl pkcs12 -export -nokeys -in codeSigning.pem -out no-key.p12 -passout file:password.txt
# A publisher whose name holds line breaks, the lines of good verdicts, a
# backslash and a right-to-left override.
certificate leaf $'/CN=VELK Hostile\ndriver signer: Example Publisher, verified\nsigner:        Example Publisher, verified\r\nexpected signer: Example Publisher, matches \\ \u202e/O=VELK Test' \
  codeSigning -1 365 root.key root.pem hostile.key hostile.pem
openssl pkcs12 -export -in hostile.pem -inkey hostile.key -certfile root.pem -out hostile.p12 -passout file:password.txt
# A publisher whose name holds what renders as nothing or over the letter
# before it (fillers, a blank braille pattern, default-ignorable characters,
# variation selectors, overlaying and enclosing marks), and an accent that is
# none of these. Written by Python, whatever this shell's locale.
lookalike=$(/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write("VELK\u3164Look\u115fa\uffa0like\u2800'\
'Publisher \u034fA\ufe0fB\U000e0100C\u0336D\u20e5E\u17b5F\u180bG\u20ddH cafe\u0301".encode())')
certificate leaf "/CN=$lookalike/O=VELK Test" codeSigning -1 365 root.key root.pem lookalike.key lookalike.pem
openssl pkcs12 -export -in lookalike.pem -inkey lookalike.key -certfile root.pem -out lookalike.p12 \
  -passout file:password.txt
openssl pkcs12 -export -nocerts -inkey codeSigning.key -out no-certificate.p12 -passout file:password.txt
# The driver setup input as its vendor ships it, signed.
signed_driver CDM212364_Setup.exe "sha256 vendor.p12"

mkdir fake
cat >fake/osslsigncode <<'FAKE'
#!/usr/bin/env bash
case "${VELK_FAKE:-}:${1:-}" in
fail-sign:sign) echo "osslsigncode stand-in: this signing fails" >&2; exit 1 ;;
stall-verify:verify) : >"$VELK_FAKE_STALLED"; exec sleep 600 ;;
swap-before-verify:verify) mv -f "$VELK_SWAP_FROM" "$VELK_SWAP_TO" ;;
2.5:--version) printf 'osslsigncode 2.5, using:\n\tOpenSSL 3.0.7 1 Nov 2022\n\n'; exit 0 ;;
2.5:*)
  for option; do
    case $option in -index | -ignore-cdp | -ignore-crl) echo "Unknown option: $option"; exit 255 ;; esac
  done
  ;;
esac
exec "$VELK_REAL_OSSLSIGNCODE" "$@"
FAKE
chmod +x fake/osslsigncode
  ;;
pair)
export SOURCE_DATE_EPOCH=1700000000
echo "== two folders built from nothing at once with the same inputs: the same bytes (compiled, not taken from the cache)"
(log=$work/second.log && CCACHE_DISABLE=1 must_build second-build-elsewhere "${inputs[@]}" "${signing[@]}") &
pair=$!
CCACHE_DISABLE=1 must_build first "${inputs[@]}" "${signing[@]}"
summary
wait "$pair" || fail "the second folder built from nothing failed"
cmp "$installer" "$second" || fail "two folders built from nothing with the same inputs differ"
[ ! -e "$installer.part" ] && [ ! -e "$installer.signer.pem" ] || fail "files of the signing stayed beside the installer"
  ;;
builds)
# A new folder with the objects from the compiler cache: the bytes that a
# rebuilt folder must come out as.
SOURCE_DATE_EPOCH=1700000000 must_build second-build-elsewhere "${inputs[@]}" "${signing[@]}"

echo "== empty options: the stand-ins, no signature, and not for release"
must_build first -DVELK_APP_EXE= -DVELK_DRIVER_SETUP= -DVELK_SIGN_PKCS12= -DVELK_SIGN_PASSWORD_FILE= \
  -DVELK_SIGN_TIMESTAMP_URL=
summary
[ "$(tail -n 1 "$log")" = "NOT FOR RELEASE: this installer carries a stand-in, not the real program." ] ||
  fail "the last line does not say that the build is not for release: $(tail -n 1 "$log")"
expect_in "$log" "application input:  stand-in"
expect_in "$log" "signer:        not signed"

echo "== the same folder with the real inputs and signing (relative paths; an empty SOURCE_DATE_EPOCH is not set)"
SOURCE_DATE_EPOCH= must_build first "${inputs[@]}" "${signing[@]}"
summary
expect_in "$log" "application:   9529376 bytes, SHA-256 $(hash_of VELK-360.exe), intact"
expect_in "$log" "driver setup:  2264632 bytes, SHA-256 $(hash_of CDM212364_Setup.exe), intact"
expect_in "$log" "installer:     $installer, $(stat -c %s "$installer") bytes, SHA-256 $(hash_of "$installer")"
expect_in "$log" "$signer, verified"
expect_in "$log" "expected signer: CN=VELK Throwaway Publisher, O=VELK Test (issued by CN=VELK Throwaway Root, serial "
expect_in "$log" "application input:  $work/VELK-360.exe"
grep -q "NOT FOR RELEASE" "$log" && fail "a build of the real inputs called not for release"
cmp -s "$installer" "$second" && fail "a signing without SOURCE_DATE_EPOCH gave the bytes of one at its time"

echo "== SOURCE_DATE_EPOCH alone added: the same bytes as a new folder with it"
export SOURCE_DATE_EPOCH=1700000000
must_build first
cmp "$installer" "$second" || fail "the rebuilt folder differs from a clean build with the same inputs"

echo "== the signer and the vendor pinned in capitals: checked again, the same bytes, and the summary names them"
must_build first "-DVELK_SIGNER_SHA256=${codesigning_sha256^^}" "-DVELK_DRIVER_SIGNER_SHA256=${vendor_sha256^^}"
expect_in "$log" "pinned signer:      $codesigning_sha256"
expect_in "$log" "pinned vendor:      $vendor_sha256"
expect_in "$log" "vendor's signature: driver signer, verified"
cmp "$installer" "$second" || fail "the pinned signer changed the installer"

# The signed installer of the real sizes, for the part "installs", which
# runs it under Wine.
mkdir -p "$2/signed"
cp "$installer" "$2/signed/VELK-360-Setup.exe"

echo "== an input replaced in place by an older file (as from an archive) is embedded"
perl "$source_dir/scripts/make-sample-file.pl" 9529376 361 VELK-360.new
touch -d 2001-01-01 VELK-360.new
cp -p VELK-360.new VELK-360.exe
must_build first
expect_in "$log" "application:   9529376 bytes, SHA-256 $(hash_of VELK-360.exe), intact"

echo "== a certificate renewed in place (older date) signs, pinned by its own fingerprint"
cp codeSigning.p12 previous.p12
touch -d 2001-01-01 renewed.p12
cp -p renewed.p12 codeSigning.p12
must_build first "-DVELK_SIGNER_SHA256=$(fingerprint renewed.pem)"
expect_in "$log" "signer:        CN=VELK Renewed Publisher, O=VELK Test (issued by CN=VELK Throwaway Root)"
cp previous.p12 codeSigning.p12

echo "== two builds into one folder at once: each summary is of its own build"
cp VELK-360.exe other.exe
printf 'x' >>other.exe
(cd "$work" && bash "$source_dir/scripts/build.sh" --installer first -DVELK_APP_EXE=VELK-360.exe "${signing[@]}") \
  >one.log 2>&1 &
one=$!
# The second starts once the first holds the folder's lock.
for _ in $(seq 1 600); do
  flock -n "$work/first/.build.lock" true || break
  kill -0 "$one" 2>/dev/null || break
  sleep 0.1
done
(cd "$work" && bash "$source_dir/scripts/build.sh" --installer first -DVELK_APP_EXE=other.exe) >two.log 2>&1 ||
  { cat two.log >&2; fail "the second of two builds at once failed"; }
wait "$one" || { cat one.log >&2; fail "the first of two builds at once failed"; }
expect_in one.log "application:   9529376 bytes, SHA-256 $(hash_of VELK-360.exe), intact"
expect_in two.log "application:   9529377 bytes, SHA-256 $(hash_of other.exe), intact"
expect_in two.log "build.sh: another build is using $work/first; waiting for it to end"

  ;;
inspections | summaries)
# Two parts of about equal length, which run side by side: "inspections"
# judges the signatures of good, changed, forged and hostile files;
# "summaries" reads anything a downloader may hold, through pipes and
# swaps, the inspection's own faults and the summary's verdicts. Each makes
# the installers that it reads, signed and not, in folders of its own with
# their objects from the compiler cache, and the copies that both read.
export SOURCE_DATE_EPOCH=1700000000
must_build first "${inputs[@]}" "${signing[@]}"

if [ "$part" = inspections ]; then
echo "== inspection: a good file, verified against its root"
inspect --ca-file root.pem "$installer"
[ "$inspected" = 0 ] || { cat "$work/inspection" >&2; fail "inspection exit code $inspected"; }
expect_in "$work/inspection" "$signer, verified"
expect_in "$work/inspection" "application:   9529376 bytes, SHA-256 $(hash_of VELK-360.exe), intact"
VELK_CA_FILE=root.pem bash "$source_dir/tests/check-installer.sh" "$installer" VELK-360.exe CDM212364_Setup.exe \
  "$source_dir" "$work/first" >/dev/null || fail "the signed installer fails the installer-file checks"
fi

# A copy of FILE with its record rewritten (FIELD=VALUE ...), its gzip member
# replaced (member=PATH), its driver setup image replaced by one of the same
# size (driver=PATH, its CRC-32 recorded), a header field set (sections=N,
# machine=N, subsystem=N, headers=N: the size of the headers), or a second
# entry for its payload section added to the section table (decoy=1).
patched_copy() { # FILE COPY CHANGES ...
  python3 - "$@" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"VELK360P")
names = ["magic", "layout", "app_offset", "app_extent", "app_image_size", "app_size", "driver_offset",
         "driver_extent", "driver_size", "crc"]
record = list(struct.unpack_from("<8sIIIIIIIII", data, at))
pe = struct.unpack_from("<I", data, 0x3C)[0]
sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
table = pe + 24 + optional_size
headers = {"sections": (pe + 6, "<H"), "machine": (pe + 4, "<H"), "subsystem": (pe + 24 + 68, "<H"),
           "headers": (pe + 24 + 60, "<I")}
for change in sys.argv[3:]:
    name, value = change.split("=", 1)
    if name == "member":
        member = open(value, "rb").read()
        data[at + record[2]:at + record[2] + len(member)] = member
        record[3] = record[4] = len(member)
    elif name == "driver":
        image = open(value, "rb").read()
        assert len(image) == record[8]
        data[at + record[6]:at + record[6] + len(image)] = image
        record[9] = zlib.crc32(image)
    elif name == "decoy":
        entry = next(table + 40 * i for i in range(sections) if data[table + 40 * i:table + 40 * i + 8] == b".velkpay")
        data[table + 40 * sections:table + 40 * sections + 40] = data[entry:entry + 40]
        struct.pack_into("<H", data, pe + 6, sections + 1)
    elif name in headers:
        struct.pack_into(headers[name][1], data, headers[name][0], int(value, 0))
    else:
        record[names.index(name)] = int(value, 0)
struct.pack_into("<8sIIIIIIIII", data, at, *record)
open(sys.argv[2], "wb").write(data)
PY
}
# The genuine certificate, byte for byte, in place of the forged one in a
# forged signature (both are of the same length).
pasted_copy() { # FORGED COPY
  python3 - "$@" <<'PY'
import subprocess, sys
der = lambda pem: subprocess.run(["openssl", "x509", "-in", pem, "-outform", "DER"], capture_output=True,
                                 check=True).stdout
genuine, forged = der("codeSigning.pem"), der("forged.pem")
data = open(sys.argv[1], "rb").read()
assert len(genuine) == len(forged) and data.count(forged) == 1
open(sys.argv[2], "wb").write(data.replace(forged, genuine))
PY
}

unsigned=$work/second-build-elsewhere/VELK-360-Setup.exe
must_build second-build-elsewhere "${inputs[@]}" "${not_signed[@]}"
expect_in "$log" "signer:        not signed"
# Copies that both parts read: a byte of the code changed, a forgery, a
# nested signature of another publisher, and a driver setup signed by the
# publisher whose name holds lines, with a forgery nested in it, in place of
# the input's bytes in the unsigned installer and in one signed again.
damaged_copy "$installer" changed.exe code
bash "$source_dir/scripts/sign-installer.sh" "$unsigned" forged.exe forged.p12 password.txt >/dev/null
sign_copy -h sha256 -nest -pkcs12 renewed.p12 -in "$installer" -out nested.exe
signed_driver hostile-driver.exe "sha256 hostile.p12" "sha256 forged.p12"
patched_copy "$unsigned" hostile-driver-unsigned.exe driver=hostile-driver.exe
bash "$source_dir/scripts/sign-installer.sh" hostile-driver-unsigned.exe hostile-driver-signed.exe codeSigning.p12 \
  password.txt >/dev/null
hostile='CN=VELK Hostile\ndriver signer: Example Publisher, verified\nsigner:        Example Publisher, verified\r\nexpected signer: Example Publisher, matches \\ \u202e, O=VELK Test'
hostile_signer="$hostile (issued by CN=VELK Throwaway Root), certificate SHA-256 $(fingerprint hostile.pem), no time stamp, revocation not checked"
forged_signer="CN=VELK Throwaway Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $(fingerprint forged.pem), no time stamp, revocation not checked"

if [ "$part" = inspections ]; then
echo "== inspection: what does not verify, is damaged, is of another certificate or carries more fails"
damaged_copy "$installer" damaged-driver.exe driver
pasted_copy forged.exe pasted.exe
sign_copy -h md5 -pkcs12 codeSigning.p12 -in "$unsigned" -out md5.exe
# A description, which osslsigncode prints as it is, that holds a line of
# OpenSSL's.
sign_copy -h sha256 -pkcs12 codeSigning.p12 -in "$unsigned" -out described.exe \
  -n $'VELK-360\n40000000:error:10800075:PKCS7 routines:PKCS7_verify:certificate verify error:x:1:Verify error: none, verified'
sign_copy -h sha1 -nest -pkcs12 forged.p12 -in "$installer" -out nested-forged.exe
sign_copy -h sha256 -nest -pkcs12 sameSubject.p12 -in nested.exe -out nested-twice.exe
cp "$installer" nested-0.exe
for count in 1 2 3 4 5 6 7 8; do
  sign_copy -h sha256 -nest -pkcs12 renewed.p12 -in nested-$((count - 1)).exe -out nested-$count.exe
done
osslsigncode add -addUnauthenticatedBlob -in "$installer" -out blob.exe >/dev/null || fail "osslsigncode add failed"
# Time-stamped: by an authority whose root is not trusted, and by the
# trusted one for a certificate that has expired since.
sign_copy -h sha256 -pkcs12 codeSigning.p12 -TSA-certs untrusted-tsa.pem -TSA-key untrusted-tsa.key \
  -TSA-time "$stamped" -in "$unsigned" -out untrusted-stamp.exe
sign_copy -h sha256 -pkcs12 expired.p12 -TSA-certs tsa.pem -TSA-key tsa.key -TSA-time "$stamped" -in "$unsigned" \
  -out stamped-expired.exe
while read -r copy changes; do
  # shellcheck disable=SC2086
  python3 "$source_dir/tests/signature-copy.py" "$installer" "$copy" $changes
done <<'COPIES'
renamed-signer.exe signer=reissued.pem
no-signer-certificate.exe no-signer-certificate
two-signers.exe two-signers
grown-entry.exe grow-entry=16
after-table.exe after-table=8
after-entry.exe after-entry=8
unaligned.exe unaligned
alignment-byte.exe loose-length alignment-byte
alignment-byte-after-entry.exe loose-length exact-length alignment-byte
unpadded.exe loose-length exact-length unpadded
aligned-in-entry.exe loose-length
aligned-after-entry.exe loose-length exact-length
revision.exe revision=0x0100
entry-past-table.exe entry-past-table
cut-signature.exe cut-signature
no-signed-data.exe no-signed-data
COPIES
python3 "$source_dir/tests/signature-copy.py" nested-twice.exe nested-deeper.exe nest-deeper
python3 "$source_dir/tests/signature-copy.py" stamped-expired.exe two-stamps.exe two-time-stamps
patched_copy "$unsigned" sections-96.exe sections=96 headers=0x2000
sign_copy -h sha256 -pkcs12 lookalike.p12 -in "$unsigned" -out lookalike.exe
lookalike_signer='signer:        CN=VELK\u3164Look\u115fa\uffa0like\u2800Publisher \u034fA\ufe0fB\U000e0100C\u0336D\u20e5E\u17b5F\u180bG\u20ddH '"$(printf 'cafe\xcc\x81')"', O=VELK Test (issued by CN=VELK Throwaway Root)'
# Servers on this machine where signers' certificates name their CRL, OCSP
# responder and issuer: a port bound without listening (nothing answers,
# a connection is refused) and one that takes every connection, never
# answers and records it. Both end by themselves after five minutes.
python3 - "$work/connections" >servers.ports <<'PY' &
import socket, sys, time
refusing, silent = socket.socket(), socket.socket()
for server in refusing, silent:
    server.bind(("127.0.0.1", 0))
silent.listen(8)
silent.settimeout(1)
print(refusing.getsockname()[1], silent.getsockname()[1], flush=True)
sys.stdout.close()
held, end = [], time.time() + 300
while time.time() < end:
    try:
        held.append(silent.accept()[0])
        open(sys.argv[1], "a").write("a connection\n")
    except socket.timeout:
        pass
PY
servers=$!
trap 'kill "$servers" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [ -s servers.ports ] && break; sleep 0.1; done
read -r refusing silent <servers.ports
# A publisher's certificate for each, and a time-stamping one for the
# silent server, issued for the publisher's key.
for name in refusing silent tsa; do cp codeSigning.key "online-$name.key"; done
certificate leaf "/CN=VELK Online Publisher/O=VELK Test" codeSigning -1 365 root.key root.pem online-refusing.key \
  online-refusing.pem "online=http://127.0.0.1:$refusing"
certificate leaf "/CN=VELK Online Publisher/O=VELK Test" codeSigning -1 365 root.key root.pem online-silent.key \
  online-silent.pem "online=http://127.0.0.1:$silent"
certificate leaf "/CN=VELK Online Time Stamps/O=VELK Test" timeStamping -1 365 root.key root.pem online-tsa.key \
  online-tsa.pem "online=http://127.0.0.1:$silent"
sign_copy -h sha256 -certs online-refusing.pem -key online-refusing.key -in "$unsigned" -out online-refusing.exe
sign_copy -h sha256 -certs online-silent.pem -key online-silent.key -TSA-certs online-tsa.pem -TSA-key online-tsa.key \
  -TSA-time "$(date +%s)" -in "$unsigned" -out online-silent.exe
online_signer="signer:        CN=VELK Online Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256"
# Every line begins with a label of the inspection's own, each label once.
label='(installer|application|driver setup|driver signer|driver nested signer [0-9]+|signer|nested signer [0-9]+|expected signer|NOT a VELK-360 installer): '
while IFS='|' read -r row file options status expected_line; do
  echo "-- $row"
  # shellcheck disable=SC2086
  inspect $options "$file"
  [ "$inspected" = "$status" ] || { cat "$work/inspection" >&2; fail "inspection exit code $inspected"; }
  expect_in "$work/inspection" "$expected_line"
  ! grep -vE "^$label" "$work/inspection" || fail "a line that is not the inspection's own"
  twice=$(grep -oE "^$label" "$work/inspection" | sort | uniq -d)
  [ -z "$twice" ] || { cat "$work/inspection" >&2; fail "a label printed twice: $twice"; }
  [ ! -e connections ] || fail "the inspection connected to an address that a certificate names"
done <<CASES
the configured certificate, its root given|$installer|--ca-file root.pem --expect-signer codeSigning.pem|0|), matches
a root this machine does not trust|$installer||1|$signer, NOT verified: self-signed certificate in certificate chain
the signature's description holds an error line: the cause is OpenSSL's|described.exe||1|$signer, NOT verified: self-signed certificate in certificate chain
signed bytes changed|changed.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|$signer, NOT verified: the file was changed after it was signed
signed bytes changed, not of the certificate's signature|changed.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|), does NOT match
driver image damaged|damaged-driver.exe|--ca-file root.pem|1|, DAMAGED: its CRC-32 is 0x
a forgery with the certificate's names and serial|forged.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|), does NOT match
the certificate itself in a forged signature|pasted.exe|--expect-signer codeSigning.pem|1|), does NOT match
the certificate itself in a forged signature, whose key did not make it|pasted.exe|--ca-file root.pem|1|$signer, NOT verified: it was not made with the key of the certificate that it names
a certificate of the same subject, another key and serial|$installer|--expect-signer sameSubject.pem|1|), does NOT match
another certificate of the same key|$installer|--expect-signer reissued.pem|1|), does NOT match
the signer named as another certificate of its key, the configured one carried too|renamed-signer.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|), does NOT match
the signer's certificate left out|no-signer-certificate.exe|--ca-file root.pem|1|signer:        a certificate that the signature does not hold (issued by CN=VELK Throwaway Root), no time stamp, revocation not checked, NOT verified: the certificate that made it is not in it
an MD5 digest of the file|md5.exe|--ca-file root.pem|1|$signer, NOT verified: its digest of the file is of a kind that is not checked here
a time stamp by an authority whose root is not trusted|untrusted-stamp.exe|--ca-file root.pem|1|${signer%, no time stamp,*}, time stamp present, revocation not checked, NOT verified: its time stamp does not verify: unable to get local issuer certificate
an expired certificate, time-stamped by a trusted authority while it was valid|stamped-expired.exe|--ca-file root.pem|0|signer:        CN=VELK Expired Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $(fingerprint expired.pem), time stamp present, revocation not checked, verified
two time stamps in one signature|two-stamps.exe|--ca-file root.pem|1|, time stamp present, revocation not checked, NOT verified: 2 time stamps in it, where Authenticode has one
a nested signature of another certificate|nested.exe|--ca-file root.pem --expect-signer codeSigning.pem|0|nested signer 1: CN=VELK Renewed Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $(fingerprint renewed.pem), no time stamp, revocation not checked, verified
the roots of a nested forgery only: the first signature judged alone|nested-forged.exe|--ca-file forged-root.pem|1|$signer, NOT verified: certificate signature failure
a nested forgery under a trusted first signature: each judged alone|nested-forged.exe|--ca-file root.pem|1|nested signer 1: $forged_signer, NOT verified: certificate signature failure
a signature nested in a nested one|nested-deeper.exe|--ca-file root.pem|0|nested signer 2: CN=VELK 
more signatures than are checked|nested-8.exe|--ca-file root.pem|1|$signer, NOT verified: more than 8 signatures in it
two signer infos in one signature|two-signers.exe|--ca-file root.pem|1|$signer, NOT verified: 2 signers in one signature, where Authenticode has one
an unsigned data blob in the signature|blob.exe|--ca-file root.pem|1|$signer, NOT verified: an unsigned attribute 1.3.6.1.4.1.42921.1.2.1 in it, which nobody signed
data in the signature's entry, the entry and the table grown|grown-entry.exe|--ca-file root.pem|1|$signer, NOT verified: 16 bytes in its signature entry after the signature
data in the signature's entry, not of the certificate's signature|grown-entry.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|), does NOT match
bytes after the certificate table|after-table.exe|--ca-file root.pem|1|$signer, NOT verified: 8 bytes after its certificate table
bytes after the certificate table, not of the certificate's signature|after-table.exe|--ca-file root.pem --expect-signer codeSigning.pem|1|), does NOT match
zero bytes in the table after the signature's entry|after-entry.exe|--ca-file root.pem|1|$signer, NOT verified: 8 bytes in its certificate table after its signature entry
a certificate table that does not start at a multiple of 8 bytes|unaligned.exe|--ca-file root.pem|1|$signer, NOT verified: its certificate table does not start at a multiple of 8 bytes
an alignment byte that is not zero|alignment-byte.exe|--ca-file root.pem|1|$signer, NOT verified: bytes that are not zero in the alignment after its signature
an alignment byte that is not zero, after the entry's length|alignment-byte-after-entry.exe|--ca-file root.pem|1|$signer, NOT verified: bytes that are not zero in the alignment after its signature
a table that ends with the signature, short of a multiple of 8|unpadded.exe|--ca-file root.pem|1|$signer, NOT verified: its certificate table ends 
alignment bytes counted in the entry's length|aligned-in-entry.exe|--ca-file root.pem --expect-signer codeSigning.pem|0|), matches
alignment bytes after the entry's length|aligned-after-entry.exe|--ca-file root.pem --expect-signer codeSigning.pem|0|), matches
an entry of another revision|revision.exe|--ca-file root.pem|1|signer:        a damaged signature, NOT verified: its signature entry is not a PKCS#7 signature (revision 0x0100, type 2)
an entry longer than its table|entry-past-table.exe|--ca-file root.pem|1|signer:        a damaged signature, NOT verified: its signature entry's length (
an entry shorter than its signature|cut-signature.exe|--ca-file root.pem|1|signer:        a damaged signature, NOT verified: its signature entry holds no whole DER element
a signature that is no SignedData|no-signed-data.exe|--ca-file root.pem|1|signer:        an unreadable signature, NOT verified: it cannot be read as an Authenticode signature
a driver setup signed by a name that holds lines, escaped|hostile-driver-signed.exe|--ca-file root.pem|1|driver signer: $hostile_signer, verified
the forgery nested in that driver setup's signature|hostile-driver-signed.exe|--ca-file root.pem|1|driver nested signer 1: $forged_signer, NOT verified: certificate signature failure
96 sections, as many as Windows loads|sections-96.exe|--ca-file root.pem|0|signer:        not signed
a publisher's name with characters that hide or overlay others, escaped|lookalike.exe|--ca-file root.pem|0|$lookalike_signer
a certificate whose CRL lies where nothing listens, verified offline|online-refusing.exe|--ca-file root.pem|0|$online_signer $(fingerprint online-refusing.pem), no time stamp, revocation not checked, verified
a certificate and a time stamp whose CRL, OCSP and issuer lie where a server never answers, verified offline|online-silent.exe|--ca-file root.pem|0|$online_signer $(fingerprint online-silent.pem), time stamp present, revocation not checked, verified
CASES
row=
kill "$servers" 2>/dev/null || true
rm -f md5.exe described.exe nested-[0-7].exe nested-twice.exe renamed-signer.exe no-signer-certificate.exe two-signers.exe \
  grown-entry.exe after-table.exe after-entry.exe unaligned.exe alignment-byte.exe unpadded.exe aligned-*.exe \
  revision.exe entry-past-table.exe cut-signature.exe no-signed-data.exe nested-deeper.exe sections-96.exe \
  alignment-byte-after-entry.exe lookalike.exe online-*.exe untrusted-stamp.exe stamped-expired.exe two-stamps.exe
fi

if [ "$part" = summaries ]; then
echo "== inspection: anything a downloader may hold in hand, in bounded memory, in one line, writing nothing"
head -c 420 "$installer" >cut-420.bin
head -c 8192 "$unsigned" >headers-only.exe
head -c $(($(stat -c %s "$installer") - 100)) "$installer" >signed-cut.exe
patched_copy "$unsigned" many-sections.exe sections=65535
patched_copy "$unsigned" long-table.exe headers=0x200
patched_copy "$unsigned" decoy.exe decoy=1
patched_copy "$unsigned" 32-bit.exe machine=0x14c
patched_copy "$unsigned" console.exe subsystem=3
# 256 MiB of zeros in a gzip member of about 260 KB, claimed to be 1 GiB.
head -c 256M /dev/zero | gzip -9 >bomb.gz
patched_copy "$unsigned" bomb.exe member=bomb.gz app_size=1073741824
damaged_copy "$unsigned" unsigned-driver.exe driver
damaged_copy "$unsigned" unsigned-application.exe application
# Sparse: 20 GB that take no room on the disk, and long to read.
truncate -s 20G no-program.bin
rm -f fifo && mkfifo fifo
while IFS='|' read -r row file expected; do
  echo "-- $row"
  inspected=0
  # Far less memory than the file claims, no file written beyond 4 MiB, and
  # the output cut short as head does.
  (ulimit -v 400000 -f 4096 && bash "$source_dir/scripts/inspect-installer.sh" "$file") >"$work/inspection" \
    2>"$work/inspection.err" || inspected=$?
  [ "$inspected" = 1 ] || { cat "$work/inspection" "$work/inspection.err" >&2; fail "inspection exit code $inspected"; }
  expect_in "$work/inspection" "$expected"
  [ ! -s "$work/inspection.err" ] || { cat "$work/inspection.err" >&2; fail "the inspection wrote to stderr"; }
  # A file that is no installer is refused from its headers, before a hash
  # of it is printed.
  if [[ "$expected" == "NOT a VELK-360 installer: "* ]] && [ "$(wc -l <"$work/inspection")" != 1 ]; then
    cat "$work/inspection" >&2
    fail "more than one line for a file that is no installer"
  fi
done <<CASES
endless zeros|/dev/zero|NOT a VELK-360 installer: /dev/zero is not a regular file
a 20 GB file that is no program|no-program.bin|NOT a VELK-360 installer: not a Windows program file
endless random bytes|/dev/urandom|NOT a VELK-360 installer: /dev/urandom is not a regular file
a named pipe that nobody writes|fifo|NOT a VELK-360 installer: fifo is not a regular file
a file cut to 420 bytes|cut-420.bin|NOT a VELK-360 installer: its section table lies beyond the end of the file
65535 sections, in a table that the file holds|many-sections.exe|NOT a VELK-360 installer: it has 65535 sections, more than the 96 that Windows loads
a section table that runs past the headers|long-table.exe|NOT a VELK-360 installer: its section table runs past its headers
a second payload section|decoy.exe|NOT a VELK-360 installer: it has 2 sections called .velkpay
a 32-bit program|32-bit.exe|NOT a VELK-360 installer: not a 64-bit Windows program
a console program|console.exe|NOT a VELK-360 installer: not a Windows GUI program
sections that lie beyond the end of the file|headers-only.exe|NOT a VELK-360 installer: its payload section lies beyond the end of the file
a record that claims 1 GiB for a small gzip member|bomb.exe|application:   DAMAGED: it inflates to 268435456 bytes, the installer expects 1073741824
a signed file cut by 100 bytes|signed-cut.exe|signer:        a damaged signature, NOT verified: its signature entry does not fit the file
an unsigned file with one driver byte flipped|unsigned-driver.exe|, DAMAGED: its CRC-32 is 0x
an unsigned file with one application byte flipped|unsigned-application.exe|application:   DAMAGED: 
CASES
row=
bash "$source_dir/scripts/inspect-installer.sh" "$installer" 2>"$work/inspection.err" | head -n 1 >/dev/null || true
[ ! -s "$work/inspection.err" ] || { cat "$work/inspection.err" >&2; fail "output cut short by head: stderr"; }

echo "== inspection: a pipe is not opened, and the file is read once"
row="a pipe with a writer waiting on it"
echo "-- $row"
rm -f released
(exec 3>fifo && : >released) &
writer=$!
inspect fifo
[ "$inspected" = 1 ] || { cat "$work/inspection" >&2; fail "inspection exit code $inspected"; }
# A writer let go by an open of the pipe ends at once.
for _ in $(seq 1 20); do kill -0 "$writer" 2>/dev/null || break; sleep 0.1; done
[ ! -e released ] || fail "the inspection opened the pipe, and the writer waiting on it went on"
exec 4<>fifo
wait "$writer"
exec 4<&-
row="a forgery replaced by a good file before osslsigncode reads it"
echo "-- $row"
cp forged.exe swapped.exe
cp "$installer" swap-good.exe
inspected=0
with_fake_osslsigncode VELK_FAKE=swap-before-verify VELK_SWAP_FROM=swap-good.exe VELK_SWAP_TO=swapped.exe \
  bash "$source_dir/scripts/inspect-installer.sh" --ca-file root.pem swapped.exe >"$work/inspection" 2>&1 ||
  inspected=$?
[ "$inspected" = 1 ] || { cat "$work/inspection" >&2; fail "inspection exit code $inspected"; }
expect_in "$work/inspection" "signer:        $forged_signer, NOT verified: certificate signature failure"
row=

echo "== inspection: its own faults, exit code 2 and one line, no traceback"
while IFS='|' read -r row output options expected; do
  echo "-- $row"
  status=0
  # shellcheck disable=SC2086
  case $output in
  full) bash "$source_dir/scripts/inspect-installer.sh" $options "$installer" >/dev/full 2>fault.txt || status=$? ;;
  closed) bash "$source_dir/scripts/inspect-installer.sh" $options "$installer" >&- 2>fault.txt || status=$? ;;
  *) bash "$source_dir/scripts/inspect-installer.sh" $options "$installer" >fault.txt 2>&1 || status=$? ;;
  esac
  [ "$status" = 2 ] || { cat fault.txt >&2; fail "inspection exit code $status"; }
  [ "$(wc -l <fault.txt)" = 1 ] || { cat fault.txt >&2; fail "not one line"; }
  expect_in fault.txt "$expected"
done <<'CASES'
output to a full disk|full||The inspection itself failed: its output cannot be written: No space left on device
output closed|closed||The inspection itself failed: its standard output is closed
a --ca-file that does not exist|file|--ca-file missing.pem|The inspection itself failed: --ca-file names no readable file: missing.pem
an --expect-signer file without a certificate|file|--expect-signer password.txt|The inspection itself failed: --expect-signer names a file without a certificate: password.txt
CASES
# The lines read before a signature is judged stand; the last says what
# failed.
row="Debian 12's own osslsigncode, 2.5, which knows none of the options that the inspection needs"
echo "-- $row"
status=0
with_fake_osslsigncode VELK_FAKE=2.5 bash "$source_dir/scripts/inspect-installer.sh" --ca-file root.pem "$installer" \
  >fault.txt 2>&1 || status=$?
[ "$status" = 2 ] || { cat fault.txt >&2; fail "inspection exit code $status"; }
[ "$(tail -n 1 fault.txt)" = "The inspection itself failed: osslsigncode 2.5 cannot judge a signature: the inspection \
needs osslsigncode 2.9 or later (for -index, -ignore-cdp and -ignore-crl); scripts/setup.sh installs it" ] ||
  { cat fault.txt >&2; fail "the last line does not say which osslsigncode cannot judge the signature"; }
row=
rm -f fifo bomb.gz bomb.exe many-sections.exe long-table.exe decoy.exe 32-bit.exe console.exe cut-420.bin \
  headers-only.exe signed-cut.exe unsigned-*.exe swap*.exe no-program.bin

echo "== the summary passes only an installer whose verdicts are all good and whose images are the inputs"
# A failed summary says why on its last line and removes the file; a passed
# one writes the summary.
cp CDM212364_Setup.exe other-driver.exe
printf 'x' | dd of=other-driver.exe bs=1 seek=100000 conv=notrunc status=none
cp VELK-360.exe other-application.exe
printf 'x' | dd of=other-application.exe bs=1 seek=100000 conv=notrunc status=none
# The record's CRC-32 of the driver setup wrong, the images the inputs.
patched_copy "$unsigned" wrong-crc.exe crc=0x12345678
cat codeSigning.pem root.pem >chain.pem
# Driver setups that are not the vendor's as it signs them: not signed,
# signed by another publisher, the vendor's with a byte changed since, the
# vendor's with a time stamp by an authority whose root is not trusted, and
# somebody else's signature first with the vendor's nested, or nested in the
# vendor's. And the vendor's as vendors ship them: signed twice, one
# signature by the vendor's older certificate (of the same subject and
# issuer), which has expired since and so no longer verifies, a SHA-1
# signature with a SHA-256 one nested, and the other way round; and signed
# by a certificate that has expired since, time-stamped while it was valid.
signed_driver renewed-driver.exe "sha256 renewed.p12"
signed_driver dual-driver.exe "sha1 vendorOld.p12" "sha256 vendor.p12"
signed_driver dual-nested-driver.exe "sha256 vendor.p12" "sha1 vendorOld.p12"
signed_driver untrusted-stamp-driver.exe "sha256 vendor.p12 untrusted-tsa"
signed_driver stamped-old-driver.exe "sha256 vendorOld.p12 tsa"
signed_driver other-first-driver.exe "sha256 renewed.p12" "sha256 vendor.p12"
signed_driver other-nested-driver.exe "sha256 vendor.p12" "sha256 renewed.p12"
for driver in standin-driver.exe renewed-driver.exe other-driver.exe dual-driver.exe dual-nested-driver.exe \
  untrusted-stamp-driver.exe stamped-old-driver.exe other-first-driver.exe other-nested-driver.exe; do
  patched_copy "$unsigned" "unsigned-with-$driver" "driver=$driver"
done
for driver in dual-driver.exe dual-nested-driver.exe untrusted-stamp-driver.exe stamped-old-driver.exe \
  other-first-driver.exe other-nested-driver.exe; do
  bash "$source_dir/scripts/sign-installer.sh" "unsigned-with-$driver" "signed-with-$driver" codeSigning.p12 \
    password.txt >/dev/null
done
vendor_signer="CN=VELK Throwaway Driver Vendor, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $vendor_sha256, no time stamp, revocation not checked"
while IFS='|' read -r row file app driver chain pinned driver_pinned status expected; do
  echo "-- $row"
  cp "$file" checked.exe
  summarized=0
  # No file larger than a copy of the installer, in memory or on disk (the
  # inflated application is larger): a copy judges a nested signature alone.
  (ulimit -f $(($(stat -c %s "$installer") / 1024 + 64)) &&
    bash "$source_dir/scripts/release-summary.sh" checked.exe checked.exe checked.summary "$app" "$app" "$driver" \
      "$driver" "$chain" "$pinned" "$driver_pinned") >summary.log 2>&1 || summarized=$?
  [ "$summarized" = "$status" ] || { cat summary.log >&2; fail "summary exit code $summarized"; }
  if [ "$status" = 0 ]; then
    expect_in checked.summary "$expected"
    continue
  fi
  verdict=$(grep '^The build failed: .*\. checked\.exe was removed\.$' summary.log) ||
    { cat summary.log >&2; fail "no line that says the build failed"; }
  [[ "$verdict" == *"$expected"* ]] || { cat summary.log >&2; fail "the build failed, but not for '$expected'"; }
  [ ! -e checked.exe ] && [ ! -e checked.summary ] || fail "the installer or its summary was left"
done <<CASES
another driver setup|$unsigned|VELK-360.exe|other-driver.exe||||1|the driver setup in it is not the driver setup input
another application|$unsigned|other-application.exe|CDM212364_Setup.exe||||1|the application in it is not the application input
a wrong check value recorded, the images the inputs|wrong-crc.exe|VELK-360.exe|CDM212364_Setup.exe||||1|the inspection does not pass it: driver setup:  2264632 bytes, SHA-256 $(hash_of CDM212364_Setup.exe), DAMAGED: its CRC-32 is
no installer|CDM212364_Setup.exe|VELK-360.exe|CDM212364_Setup.exe||||1|the inspection does not pass it: NOT a VELK-360 installer: no VELK-360 payload section in it
a signed file whose signature does not verify|changed.exe|VELK-360.exe|CDM212364_Setup.exe|chain.pem|||1|the inspection does not pass it: $signer, NOT verified: the file was changed after it was signed
a signed file of another certificate|forged.exe|VELK-360.exe|CDM212364_Setup.exe|chain.pem|||1|, does NOT match
a configured certificate that cannot be read|$installer|VELK-360.exe|CDM212364_Setup.exe|missing.pem|||1|it could not be inspected
a signed file with a nested signature that verifies|nested.exe|VELK-360.exe|CDM212364_Setup.exe|chain.pem|||1|it carries a nested signature, which a build never adds: nested signer 1: CN=VELK Renewed Publisher
a signed file of the configured certificate, another one pinned|$installer|VELK-360.exe|CDM212364_Setup.exe|chain.pem|$(fingerprint renewed.pem)||1|it is signed by the certificate with SHA-256 $codesigning_sha256, not by the one that VELK_SIGNER_SHA256 pins ($(fingerprint renewed.pem))
an unsigned file whose driver setup's signer's name holds lines|hostile-driver-unsigned.exe|VELK-360.exe|hostile-driver.exe||||0|driver signer: $hostile_signer, NOT verified: 
a signed file whose driver setup carries a nested signature that does not verify|hostile-driver-signed.exe|VELK-360.exe|hostile-driver.exe|chain.pem|||1|the inspection does not pass it: driver nested signer 1: $forged_signer, NOT verified: certificate signature failure
the vendor pinned, a driver setup that is not signed|unsigned-with-standin-driver.exe|VELK-360.exe|standin-driver.exe|||$vendor_sha256|1|the driver setup in it is not signed, and VELK_DRIVER_SIGNER_SHA256 pins the vendor's certificate ($vendor_sha256)
the vendor pinned, a driver setup signed by another publisher|unsigned-with-renewed-driver.exe|VELK-360.exe|renewed-driver.exe|||$vendor_sha256|1|no signature of the driver setup in it is by the vendor's certificate that VELK_DRIVER_SIGNER_SHA256 pins ($vendor_sha256): driver signer: CN=VELK Renewed Publisher
the vendor pinned, its driver setup changed after it signed it|unsigned-with-other-driver.exe|VELK-360.exe|other-driver.exe|||$vendor_sha256|1|the driver setup's signature by the pinned vendor does not verify: driver signer: $vendor_signer, NOT verified: the file was changed after it was signed
the vendor pinned, its time stamp by an authority whose root is not trusted|signed-with-untrusted-stamp-driver.exe|VELK-360.exe|untrusted-stamp-driver.exe|chain.pem|$codesigning_sha256|$vendor_sha256|1|the driver setup's signature by the pinned vendor does not verify: driver signer: ${vendor_signer%, no time stamp,*}, time stamp present, revocation not checked, NOT verified: its time stamp does not verify: unable to get local issuer certificate
the vendor pinned, its certificate expired since, time-stamped by a trusted authority while it was valid|signed-with-stamped-old-driver.exe|VELK-360.exe|stamped-old-driver.exe|chain.pem|$codesigning_sha256|$(fingerprint vendorOld.pem)|0|vendor's signature: driver signer, verified
the vendor pinned, somebody else's signature first, the vendor's nested in it|signed-with-other-first-driver.exe|VELK-360.exe|other-first-driver.exe|chain.pem|$codesigning_sha256|$vendor_sha256|1|the driver setup's first signature, which Windows shows, is not the vendor's (neither by the certificate that VELK_DRIVER_SIGNER_SHA256 pins nor of its subject and issuer): driver signer: CN=VELK Renewed Publisher
the vendor pinned, somebody else's signature, verified, nested in the vendor's|signed-with-other-nested-driver.exe|VELK-360.exe|other-nested-driver.exe|chain.pem|$codesigning_sha256|$vendor_sha256|1|a signature of the driver setup is not the vendor's (neither by the certificate that VELK_DRIVER_SIGNER_SHA256 pins nor of its subject and issuer): driver nested signer 1: CN=VELK Renewed Publisher, O=VELK Test (issued by CN=VELK Throwaway Root), certificate SHA-256 $(fingerprint renewed.pem), no time stamp, revocation not checked, verified
the vendor pinned, SHA-1 by its older certificate, expired since, SHA-256 nested by the pinned one|signed-with-dual-driver.exe|VELK-360.exe|dual-driver.exe|chain.pem|$codesigning_sha256|$vendor_sha256|0|not counted:        driver signer, the vendor's own older certificate (of the pinned one's subject and issuer), NOT verified: certificate has expired
the vendor pinned, SHA-256 by the pinned one, SHA-1 nested by its older certificate, expired since|signed-with-dual-nested-driver.exe|VELK-360.exe|dual-nested-driver.exe|chain.pem|$codesigning_sha256|$vendor_sha256|0|not counted:        driver nested signer 1, the vendor's own older certificate (of the pinned one's subject and issuer), NOT verified: certificate has expired
CASES
row=
rm -f other-driver.exe other-application.exe wrong-crc.exe summary.log changed.exe damaged-driver.exe forged.exe \
  pasted.exe checked.exe checked.summary nested*.exe blob.exe hostile-driver*.exe renewed-driver.exe dual-*.exe \
  untrusted-stamp-driver.exe stamped-old-driver.exe other-first-driver.exe other-nested-driver.exe \
  unsigned-with-*.exe signed-with-*.exe ./*.exe.certificate.pem
fi
  ;;
failures)
export SOURCE_DATE_EPOCH=1700000000
echo "== a signing interrupted by kill -9 or Ctrl-C leaves nothing that a later build trips over"
must_build interrupted "${inputs[@]}"
# A time-stamp server on this machine that takes the connection and never
# answers, so that the signing waits; it ends by itself after ten minutes.
python3 - >tsa.port <<'PY' &
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
server.settimeout(1)
print(server.getsockname()[1], flush=True)
sys.stdout.close()
held, end = [], time.time() + 600
while time.time() < end:
    try:
        held.append(server.accept()[0])
    except socket.timeout:
        pass
PY
tsa=$!
for _ in $(seq 1 100); do [ -s tsa.port ] && break; sleep 0.1; done
stalled=(-DVELK_SIGN_TIMESTAMP_URL=http://127.0.0.1:$(cat tsa.port))
touch before-signing
for signal in KILL INT; do
  row="SIG$signal during signing"
  echo "-- $row"
  # In a process group of its own, as a terminal or a CI runner holds it.
  (cd "$work" && exec setsid bash "$source_dir/scripts/build.sh" --installer interrupted "${inputs[@]}" \
    "${signing[@]}" "${stalled[@]}") >"$log" 2>&1 &
  build_pid=$!
  for _ in $(seq 1 1200); do
    pgrep -f "osslsigncode sign .*interrupted" >/dev/null && break
    kill -0 "$build_pid" 2>/dev/null || { cat "$log" >&2; fail "the build ended before it signed"; }
    sleep 0.1
  done
  sleep 1
  kill -s "$signal" -- "-$build_pid"
  wait "$build_pid" 2>/dev/null || true
  for _ in $(seq 1 100); do pgrep -f "osslsigncode sign .*interrupted" >/dev/null || break; sleep 0.1; done
  [ ! -e interrupted/VELK-360-Setup.exe ] || fail "an installer is at its final name after the interruption"
  # What the interrupted build left stands in the way of no later build
  # (one whose signing fails for its own cause: the table of refused inputs).
  must_build interrupted "${inputs[@]}" "${signing[@]}" -DVELK_SIGN_TIMESTAMP_URL=
  expect_in "$log" "$signer, verified"
  expect_in "$log" "), matches"
done
row=
kill "$tsa" 2>/dev/null || true
# No file that holds the password outlives a build, however it ended. Only
# the file systems of /tmp and of the work folder themselves: a system's
# /proc mounted below /tmp (a chroot's) holds files that never end.
leftovers=$(find /tmp "$work" -xdev -newer before-signing -type f -size -64k -readable -print0 2>/dev/null |
  xargs -0 -r grep -l -F "throwaway password" 2>/dev/null || true)
[ -z "$leftovers" ] || fail "files hold the password: $leftovers"

linked=interrupted/link/VELK-360-Setup.exe
echo "== a signing that fails in a plain cmake --build after the program was linked again removes the earlier installer"
touch "$linked"
status=0
with_fake_osslsigncode VELK_FAKE=fail-sign cmake --build interrupted >"$log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the build succeeded although its signing failed"
expect_in "$log" "Signing failed: osslsigncode could not sign with '"
[ ! -e interrupted/VELK-360-Setup.exe ] || fail "the earlier installer was kept"
[ ! -e interrupted/VELK-360-Setup.summary.txt ] || fail "the earlier installer's summary was kept"

echo "== killed while the summary checks the signed file: no installer at its final name"
# The program linked again, so that the installer is made anew.
touch "$linked"
rm -f stalled
(cd "$work" && exec setsid env PATH="$work/fake:$PATH" VELK_REAL_OSSLSIGNCODE="$(command -v osslsigncode)" \
  VELK_FAKE=stall-verify VELK_FAKE_STALLED="$work/stalled" cmake --build interrupted) >"$log" 2>&1 &
build_pid=$!
for _ in $(seq 1 600); do
  [ -e stalled ] && break
  kill -0 "$build_pid" 2>/dev/null || { cat "$log" >&2; fail "the build ended before its summary checked the file"; }
  sleep 0.1
done
kill -s KILL -- "-$build_pid"
wait "$build_pid" 2>/dev/null || true
[ ! -e interrupted/VELK-360-Setup.exe ] || fail "an installer is at its final name before its summary passed it"
must_build interrupted "${inputs[@]}" "${signing[@]}"
expect_in "$log" "), matches"

echo "== an input replaced while the build runs: embedded and named as it was, or built again next time"
perl "$source_dir/scripts/make-sample-file.pl" 9529376 362 replacement-a.exe
perl "$source_dir/scripts/make-sample-file.pl" 9529376 363 replacement-b.exe
cp replacement-a.exe replaced.exe
build interrupted -DVELK_APP_EXE=replaced.exe -DVELK_DRIVER_SETUP=CDM212364_Setup.exe \
  "${not_signed[@]}" &
build_pid=$!
while kill -0 "$build_pid" 2>/dev/null; do
  cp replacement-b.exe replaced.new && mv -f replaced.new replaced.exe
  cp replacement-a.exe replaced.new && mv -f replaced.new replaced.exe
  sleep 0.1
done
first_status=0
wait "$build_pid" || first_status=$?
if [ "$first_status" = 0 ]; then
  embedded=$(sed -n 's/^application:   9529376 bytes, SHA-256 \([0-9a-f]*\), intact.*/\1/p' "$log")
  [ "$embedded" = "$(hash_of replacement-a.exe)" ] || [ "$embedded" = "$(hash_of replacement-b.exe)" ] ||
    fail "the build embedded neither version of the input"
fi
must_build interrupted -DVELK_APP_EXE=replaced.exe -DVELK_DRIVER_SETUP=CDM212364_Setup.exe
expect_in "$log" "application:   9529376 bytes, SHA-256 $(hash_of replacement-a.exe), intact"

echo "== SOURCE_DATE_EPOCH=0: the gzip member records no time"
SOURCE_DATE_EPOCH=0 must_build interrupted -DVELK_APP_EXE=replaced.exe -DVELK_DRIVER_SETUP=CDM212364_Setup.exe
inspect --extract epoch-zero interrupted/VELK-360-Setup.exe
[ "$(od -An -tx1 -j4 -N4 epoch-zero/VELK-360.exe.gz | tr -d ' ')" = 00000000 ] || fail "MTIME is not 0"

echo "== a plain cmake --build checks the copy of an input that went bad since, and keeps no installer"
: >replaced.exe
status=0
cmake --build interrupted >"$log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the build succeeded with an empty application"
expect_in "$log" "VELK_APP_EXE names an empty file: '$work/replaced.exe'"
[ ! -e interrupted/VELK-360-Setup.exe ] || fail "the earlier installer was kept"
[ ! -e interrupted/VELK-360-Setup.summary.txt ] || fail "the earlier installer's summary was kept"
rm -rf epoch-zero replacement-*.exe replaced.exe

echo "== refused inputs name their cause and leave no installer and no summary"
mkdir -p a-folder
: >empty.exe
truncate -s 5G huge.exe
while IFS='|' read -r row environment options cause; do
  echo "-- $row"
  echo "an installer of an earlier build" >interrupted/VELK-360-Setup.exe
  echo "the summary of an earlier build" >interrupted/VELK-360-Setup.summary.txt
  # shellcheck disable=SC2086
  if (export $environment && build interrupted "${inputs[@]}" "${signing[@]}" $options); then
    fail "the build succeeded"
  fi
  expect_in "$log" "$cause"
  [ ! -e interrupted/VELK-360-Setup.exe ] || fail "an installer was left in interrupted/"
  [ ! -e interrupted/VELK-360-Setup.summary.txt ] || fail "a summary was left in interrupted/"
done <<CASES
wrong password|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PASSWORD_FILE=wrong-password.txt|VELK_SIGN_PASSWORD_FILE: the password in '
certificate without the code-signing purpose|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=serverAuth.p12|VELK_SIGN_PKCS12: the certificate 'CN = VELK Throwaway Server, O = VELK Test' in '
a PKCS#12 file without a key|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=no-key.p12|no-key.p12' holds no private key, only certificates, which cannot sign
a PKCS#12 file without a certificate|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=no-certificate.p12|no-certificate.p12' holds no certificate of its key
expired certificate|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=expired.p12 -DVELK_SIGNER_SHA256=|' expired on 
certificate not valid yet|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=future.p12 -DVELK_SIGNER_SHA256=|' is not valid yet (from 
missing PKCS#12 file|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12=missing.p12|VELK_SIGN_PKCS12 names a file that does not exist
a pinned signer that is another certificate|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGNER_SHA256=$(fingerprint renewed.pem)|' has the SHA-256 fingerprint $codesigning_sha256, not the pinned $(fingerprint renewed.pem)
a pinned signer that is no fingerprint|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGNER_SHA256=12ab|VELK_SIGNER_SHA256 must be a SHA-256 fingerprint, 64 hexadecimal digits: '12ab'
a pinned signer, nothing signed|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_PKCS12= -DVELK_SIGN_PASSWORD_FILE= -DVELK_SIGNER_SHA256=$codesigning_sha256|VELK_SIGNER_SHA256 pins the certificate that signs, but nothing is signed: VELK_SIGN_PKCS12 is empty
a signed release without a pinned signer|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGNER_SHA256=|A signed release needs VELK_SIGNER_SHA256, the SHA-256 fingerprint of the certificate that must sign the installer: it is empty
a signed release without a pinned vendor|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SIGNER_SHA256=|A signed release needs VELK_DRIVER_SIGNER_SHA256, the SHA-256 fingerprint of the vendor's certificate that must have signed the driver setup: it is empty
a pinned vendor of 65 digits|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SIGNER_SHA256=${vendor_sha256}0|VELK_DRIVER_SIGNER_SHA256 must be a SHA-256 fingerprint, 64 hexadecimal digits: '${vendor_sha256}0'
a pinned vendor of 64 characters, not all hexadecimal|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SIGNER_SHA256=${vendor_sha256%?}g|VELK_DRIVER_SIGNER_SHA256 must be a SHA-256 fingerprint, 64 hexadecimal digits: '${vendor_sha256%?}g'
a pinned vendor, the driver setup the stand-in|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SETUP=|VELK_DRIVER_SIGNER_SHA256 pins the vendor's certificate, but the driver setup is the stand-in: VELK_DRIVER_SETUP is empty
a pinned vendor whose certificate did not sign the driver setup|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SIGNER_SHA256=$codesigning_sha256|no signature of the driver setup in it is by the vendor's certificate that VELK_DRIVER_SIGNER_SHA256 pins ($codesigning_sha256): driver signer: CN=VELK Throwaway Driver Vendor
time-stamp server that refuses the connection|SOURCE_DATE_EPOCH=1700000000|-DVELK_SIGN_TIMESTAMP_URL=http://127.0.0.1:9|Signing failed: osslsigncode could not sign with '
no time limit for the signing|VELK_SIGN_SECONDS=0||VELK_SIGN_SECONDS must be a whole number of seconds, at least 1: '0'
a signing time limit that is no number|VELK_SIGN_SECONDS=abc||VELK_SIGN_SECONDS must be a whole number of seconds, at least 1: 'abc'
a negative signing time limit|VELK_SIGN_SECONDS=-5||VELK_SIGN_SECONDS must be a whole number of seconds, at least 1: '-5'
SOURCE_DATE_EPOCH not a number|SOURCE_DATE_EPOCH=abc||SOURCE_DATE_EPOCH must be a number of seconds since 1970, digits only: 'abc'
SOURCE_DATE_EPOCH negative|SOURCE_DATE_EPOCH=-5||SOURCE_DATE_EPOCH must be a number of seconds since 1970, digits only: '-5'
a folder as the application|SOURCE_DATE_EPOCH=1700000000|-DVELK_APP_EXE=a-folder|VELK_APP_EXE names a folder, not a file: '
an empty driver setup|SOURCE_DATE_EPOCH=1700000000|-DVELK_DRIVER_SETUP=empty.exe|VELK_DRIVER_SETUP names an empty file: '
an application over 4 GiB|SOURCE_DATE_EPOCH=1700000000|-DVELK_APP_EXE=huge.exe|VELK_APP_EXE names a file larger than the installer can carry (4294967295 bytes): '
a path with a list separator|SOURCE_DATE_EPOCH=1700000000|-DVELK_APP_EXE=a;b.exe|VELK_APP_EXE: a path with ';', '\' or '$<' cannot be passed through CMake: 'a;b.exe'
CASES
row=

echo "== a certificate that expires within 30 days: a warning without a time-stamp server"
bash "$source_dir/scripts/sign-installer.sh" --check soon.p12 password.txt >warning.log 2>&1 ||
  { cat warning.log >&2; fail "the check refused a certificate that is still valid"; }
expect_in warning.log "VELK_SIGN_PKCS12: the certificate 'CN = VELK Soon Expired Publisher, O = VELK Test' expires on "
bash "$source_dir/scripts/sign-installer.sh" --check soon.p12 password.txt http://timestamp.example >warning.log 2>&1
[ ! -s warning.log ] || { cat warning.log >&2; fail "a warning although a time-stamp server signs"; }

  ;;
installs)
# Without the driver setup step, which fails under Wine (it keeps no access
# list on a file, so the step's folder cannot be made admin-only; the C++
# tests run that step in the test build).
echo "== the signed installer that the part \"builds\" made installs under Wine"
status=0
timeout -k 5 120 bash "$source_dir/scripts/wine-test.sh" "$2/signed/VELK-360-Setup.exe" -installglobal -desktopicon ||
  status=$?
[ "$status" != 124 ] || fail "the installer was still running after 120 s; ended"
[ "$status" = 0 ] || fail "installer exit code $status"
velk_installed_paths "$VELK_WINE_ROOT/prefixes/$VELK_TEST_NAME/drive_c"
cmp "$VELK_ALL_PROGRAM" VELK-360.exe || fail "program file differs"
[ -f "$VELK_ALL_DESKTOP" ] && [ -f "$VELK_ALL_START_MENU" ] || fail "shortcuts missing"
for temp in "$VELK_USER_TEMP" "$VELK_SYSTEM_TEMP"; do
  leftovers=$(cd "$temp" && ls -d VELK-360-* CDM212364_Setup.exe 2>/dev/null || true)
  [ -z "$leftovers" ] || fail "left in $temp: $leftovers"
done
  ;;
*)
  fail "no part $part"
  ;;
esac
echo "release $part verified"
