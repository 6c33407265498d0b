#!/usr/bin/env bash
# The release path as an engineer takes it, with scripts/build.sh in build
# folders of its own: a stand-in build, then the same folder with inputs of
# the real sizes and a throwaway code-signing certificate; the signed
# installer verifies, passes the installer-file checks and installs under
# Wine; a second clean signed build elsewhere, with the same
# SOURCE_DATE_EPOCH, is identical; failed signings leave no installer behind;
# empty options go back to the stand-ins and no signature.
# The application input is seeded synthetic data; the driver setup is the
# stand-in padded to the real size, so that it still runs.
# Usage: release-build.sh SOURCE_DIR WORK_DIR STANDIN_DRIVER
set -euo pipefail
source_dir=$1 work=$2 standin=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$source_dir/scripts/facts.sh"

log=$work/build.log
build() { # build.sh --installer FOLDER ARGUMENTS ...; gives its exit code, output in $log
  local status=0
  (cd "$work" && bash "$source_dir/scripts/build.sh" --installer "$@") >"$log" 2>&1 || status=$?
  return $status
}
summary() { sed -n '/^== VELK-360 installer build$/,$p' "$log"; }
expect_in_log() { grep -qF -- "$1" "$log" || { cat "$log" >&2; fail "build output lacks '$1'"; }; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
perl "$source_dir/scripts/make-sample-file.pl" 9529376 360 VELK-360.exe
perl "$source_dir/scripts/make-sample-file.pl" $((2264632 - $(stat -c %s "$standin"))) 212 padding
cat "$standin" padding >CDM212364_Setup.exe

# Nothing secret in the tree: a root and a publisher made for this run only.
umask 077
printf 'throwaway password\n' >password.txt
printf 'not the password\n' >wrong-password.txt
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 -subj "/CN=VELK Throwaway Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout publisher.key -out publisher.csr \
  -subj "/CN=VELK Throwaway Publisher/O=VELK Test" 2>/dev/null
for purpose in codeSigning serverAuth; do
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$purpose" >"$purpose.ext"
  openssl x509 -req -in publisher.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
    -extfile "$purpose.ext" -out "$purpose.pem" 2>/dev/null
  openssl pkcs12 -export -in "$purpose.pem" -inkey publisher.key -certfile root.pem -out "$purpose.p12" \
    -passout file:password.txt
done
signing=(-DVELK_SIGN_PKCS12=codeSigning.p12 -DVELK_SIGN_PASSWORD_FILE=password.txt)
inputs=(-DVELK_APP_EXE=VELK-360.exe -DVELK_DRIVER_SETUP=CDM212364_Setup.exe)

echo "== a stand-in build says so"
build first || { cat "$log" >&2; fail "stand-in build failed"; }
summary
[ "$(tail -n 1 "$log")" = "NOT FOR RELEASE: this installer carries a stand-in, not the real program." ] ||
  fail "the last line does not say that the build is not for release: $(tail -n 1 "$log")"
expect_in_log "application:  stand-in"
expect_in_log "signer:       not signed"

echo "== the same folder with the real inputs and signing (relative paths)"
export SOURCE_DATE_EPOCH=1700000000
build first "${inputs[@]}" "${signing[@]}" || { cat "$log" >&2; fail "signed build failed"; }
summary
installer=$work/first/VELK-360-Setup.exe
payload=$work/first/payload/velk_payload
gzip -dc "$payload/VELK-360.exe.gz" | cmp - VELK-360.exe || fail "the application is not the one named"
cmp "$payload/CDM212364_Setup.exe" CDM212364_Setup.exe || fail "the driver setup is not the one named"
expect_in_log "application:  $work/VELK-360.exe, 9529376 bytes, SHA-256 $(sha256sum VELK-360.exe | cut -d' ' -f1)"
expect_in_log "driver setup: $work/CDM212364_Setup.exe, 2264632 bytes, SHA-256 $(sha256sum CDM212364_Setup.exe | cut -d' ' -f1)"
expect_in_log "installer:    $installer, $(stat -c %s "$installer") bytes, SHA-256 $(sha256sum "$installer" | cut -d' ' -f1)"
expect_in_log "signer:       /CN=VELK Throwaway Publisher/O=VELK Test (issued by /CN=VELK Throwaway Root)"
grep -q "NOT FOR RELEASE" "$log" && fail "a build of the real inputs called not for release"
verified=$(osslsigncode verify -CAfile root.pem -in "$installer" 2>&1) || { echo "$verified" >&2; fail "signature does not verify"; }
[[ "$verified" == *"Subject: /CN=VELK Throwaway Publisher/O=VELK Test"* ]] || fail "verify names another signer"
[[ "$verified" == *"Message digest algorithm  : SHA256"* ]] || fail "not a SHA-256 signature"
bash "$source_dir/tests/check-installer.sh" "$installer" "$payload" VELK-360.exe "$source_dir" "$work/first" >/dev/null ||
  fail "the signed installer fails the installer-file checks"

echo "== the signed installer installs under Wine"
bash "$source_dir/scripts/wine-test.sh" "$installer" -installglobal -usbdriver -desktopicon ||
  fail "installer exit code $?"
velk_installed_paths "$VELK_WINE_ROOT/prefixes/$VELK_TEST_NAME/drive_c"
cmp "$VELK_ALL_PROGRAM" VELK-360.exe || fail "program file differs"
[ -f "$VELK_ALL_DESKTOP" ] && [ -f "$VELK_ALL_START_MENU" ] || fail "shortcuts missing"
cmp "$VELK_USER_TEMP/CDM212364_Setup.ran.exe" CDM212364_Setup.exe || fail "the driver setup that ran differs"
leftovers=$(cd "$VELK_USER_TEMP" && ls -d VELK-360-* CDM212364_Setup.exe 2>/dev/null || true)
[ -z "$leftovers" ] || fail "left in the temporary folder: $leftovers"

echo "== a second clean signed build elsewhere is identical"
sleep 1
build second-build-elsewhere "${inputs[@]}" "${signing[@]}" || { cat "$log" >&2; fail "second signed build failed"; }
second=$work/second-build-elsewhere/VELK-360-Setup.exe
cmp "$installer" "$second" || fail "the two signed builds differ"

echo "== failed signings name their cause and leave no installer"
while IFS='|' read -r name options cause; do
  echo "-- $name"
  [ -f "$second" ] || build second-build-elsewhere "${signing[@]}" || fail "good signing failed"
  [ -f "$second" ] || fail "no installer before the case"
  # shellcheck disable=SC2086
  if build second-build-elsewhere $options; then fail "$name: the build succeeded"; fi
  expect_in_log "$cause"
  [ ! -e "$second" ] || fail "$name: an installer was left at $second"
done <<'CASES'
wrong password|-DVELK_SIGN_PASSWORD_FILE=wrong-password.txt|the password in '
certificate without the code-signing purpose|-DVELK_SIGN_PKCS12=serverAuth.p12 -DVELK_SIGN_PASSWORD_FILE=password.txt|is not for code signing
missing PKCS#12 file|-DVELK_SIGN_PKCS12=missing.p12|VELK_SIGN_PKCS12 names a file that does not exist
CASES

echo "== empty options: the stand-ins again, and no signature"
build second-build-elsewhere -DVELK_APP_EXE= -DVELK_DRIVER_SETUP= -DVELK_SIGN_PKCS12= -DVELK_SIGN_PASSWORD_FILE= ||
  { cat "$log" >&2; fail "unsigned stand-in build failed"; }
summary
expect_in_log "application:  stand-in"
expect_in_log "signer:       not signed"
[ "$(tail -n 1 "$log")" = "NOT FOR RELEASE: this installer carries a stand-in, not the real program." ] ||
  fail "the last line does not say that the build is not for release"
gzip -dc "$work/second-build-elsewhere/payload/velk_payload/VELK-360.exe.gz" |
  cmp -s - "$work/second-build-elsewhere/payload/velk_standin_app.exe" || fail "the stand-in application is not back"
echo "release build verified"
