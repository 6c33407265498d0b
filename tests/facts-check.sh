#!/usr/bin/env bash
# The facts of facts.toml, written once, reach every language as written.
#   facts-check.sh agree SOURCE_DIR BUILD_DIR
#     The build's generated files are what scripts/facts.py makes of the data
#     file now; the shell (scripts/facts.sh), CMake (the generated file) and
#     Python (scripts/facts.py) read the same value of every fact, also from a
#     data file whose texts hold what each language would read otherwise
#     (blanks, quotes, backslashes, $, ;, #); a data file that does not hold
#     what the reader expects is refused with its reason and writes nothing;
#     the deployment page names every failure's text, and its table each one's own exit code.
#   facts-check.sh changed SOURCE_DIR WORK_DIR
#     In a copy of the tree whose data file names other files, another title,
#     another payload section and record, and another text and exit code for
#     a failure, the installer built from the copy installs under the new
#     names, fails with the new text and exit code, and carries the new
#     title; the copy's scripts find what it installed, its inspection reads
#     its installer and the tree's own inspection refuses it. The copy is
#     built in WORK_DIR, which it keeps for the next run (its objects then
#     come from the compiler cache); needs the Wine test prefixes.
set -euo pipefail
part=$1 source_dir=$(realpath "$2") work=$(realpath -m "$3")
fail() { echo "FAIL: $*" >&2; exit 1; }
python=/usr/bin/python3

# Every fact as NAME=VALUE lines, one per fact, read by the shell from
# scripts/facts.sh of tree $1 with data file $2 (as scripts/facts.py --facts).
shell_reading() {
  (
    # shellcheck disable=SC1090
    eval "$($python "$1/scripts/facts.py" --facts "$2" --shell)"
    for name in $($python "$1/scripts/facts.py" --facts "$2" --shell | sed -n 's/^\(VELK_[A-Z0-9_]*\)=.*/\1/p'); do
      printf '%s=%s\n' "$name" "${!name}"
    done
  )
}
# The same, read by CMake from a generated Facts.cmake $1 (into $2, a
# script of its own).
cmake_reading() {
  cat >"$2" <<'CMAKE'
include("${FACTS}")
get_cmake_property(names VARIABLES)
foreach(name ${names})
  if(name MATCHES "^VELK_")
    message("${name}=${${name}}")
  endif()
endforeach()
CMAKE
  cmake -DFACTS="$1" -P "$2"
}
# The same, read by Python from data file $1.
python_reading() {
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$source_dir/scripts" $python - "$1" <<'PYTHON'
import sys
import facts
read = facts.read(sys.argv[1])
for table, key, value in facts.scalars(read):
    print("%s=%s" % (facts.upper_name(table, key), value))
PYTHON
}

case $part in
agree)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  echo "== the build's generated files are the data file's"
  $python "$source_dir/scripts/facts.py" --cpp "$tmp/Facts.h" --asm "$tmp/PayloadLayout.inc" --cmake "$tmp/Facts.cmake"
  for file in Facts.h PayloadLayout.inc Facts.cmake; do
    cmp -s "$tmp/$file" "$work/generated/$file" || fail "$work/generated/$file is not what facts.toml gives now"
  done

  echo "== the shell, CMake and Python read the same facts"
  # The tree's data file, and one whose texts hold what a language could
  # read as something else.
  sed -e 's/^version = .*/version = "1 \\"2\\" \\\\3 $HOME ${x} `id` ;4 #5 '"'"'6'"'"'"/' \
      -e 's/^program_file = .*/program_file = "a b;c$d.exe"/' "$source_dir/facts.toml" >"$tmp/hostile.toml"
  for data in "$source_dir/facts.toml" "$tmp/hostile.toml"; do
    $python "$source_dir/scripts/facts.py" --facts "$data" --cmake "$tmp/read.cmake"
    python_reading "$data" | sort >"$tmp/python"
    shell_reading "$source_dir" "$data" | sort >"$tmp/shell"
    cmake_reading "$tmp/read.cmake" "$tmp/print.cmake" 2>&1 | sort >"$tmp/cmake"
    [ "$(wc -l <"$tmp/python")" -ge 20 ] || fail "Python read only $(wc -l <"$tmp/python") facts of $data"
    diff "$tmp/python" "$tmp/shell" >&2 || fail "the shell reads $data otherwise than Python"
    diff "$tmp/python" "$tmp/cmake" >&2 || fail "CMake reads $data otherwise than Python"
  done
  grep -qxF 'VELK_TITLE=VELK-360 1 "2" \3 $HOME ${x} `id` ;4 #5 '"'"'6'"'"' Software Installer' "$tmp/shell" ||
    fail "the title's parts are not joined as written: $(grep '^VELK_TITLE=' "$tmp/shell")"

  echo "== a data file that is not what the reader expects is refused"
  while IFS='|' read -r name edit reason; do
    [ -n "$name" ] || continue
    sed -e "$edit" "$source_dir/facts.toml" >"$tmp/bad.toml"
    rm -f "$tmp/bad.h"
    status=0
    $python "$source_dir/scripts/facts.py" --facts "$tmp/bad.toml" --cpp "$tmp/bad.h" 2>"$tmp/refusal" || status=$?
    [ "$status" = 1 ] || fail "$name: exit code $status"
    grep -qF "$reason" "$tmp/refusal" || fail "$name: '$(cat "$tmp/refusal")' does not say '$reason'"
    [ ! -e "$tmp/bad.h" ] || fail "$name: a header was written"
  done <<'CASES'
a text that is not ASCII|s/^program_file = .*/program_file = "VELK-360.\xc3\xa9xe"/|files.program_file holds a character that is not printable ASCII
a line break in a text|s/^rest = .*/rest = " Software\\nInstaller"/|title.rest holds a character that is not printable ASCII
a table missing|s/^\[title\]/[titles]/|unknown table titles
a part of the title missing|/^version = /d|the title needs the text title.version
a failure twice|s/^name = "kWriteTempFailed"/name = "kTempAccessFailed"/|each name once
a failure without its exit code|0,/^exit_code = /{/^exit_code = /d}|needs exactly a name, a text and an exit_code
a failure's name that is no name|s/^name = "kDataDamaged"/name = "data damaged"/|is no name like kCreateFolderFailed
an exit code out of range|s/^failure = 1/failure = 4294967296/|exit_codes.failure is no unsigned 32-bit number
a record field twice|s/"driver_setup_size",/"driver_setup_crc32",/|each once
a section name too long|s/^section = .*/section = ".velkpayload"/|no section name of at most 8 characters
no file|s/.*//;1i [files|cannot be read
CASES

  echo "== the deployment page names every failure's text, and its table each one's own exit code"
  page=$(tr -s ' \n' '  ' <"$source_dir/docs/deployment.md")
  while IFS=$'\t' read -r code text; do
    [[ "$page" == *"\"$text\""* ]] || fail "docs/deployment.md does not name \"$text\""
    [ "$code" = 1 ] && continue
    row=$(grep -F "| \"$text\" |" "$source_dir/docs/deployment.md" || true)
    [[ "$row" == *"| $code |" ]] || fail "docs/deployment.md's row for \"$text\" does not end with its exit code $code: '$row'"
  done < <($python - "$source_dir/facts.toml" <<'PYTHON'
import sys, tomllib
for failure in tomllib.load(open(sys.argv[1], "rb"))["failures"]:
    print("%d\t%s" % (failure["exit_code"], failure["text"]))
PYTHON
)
  echo "facts agree"
  ;;

changed)
  copy=$work/source build=$work/build
  echo "== a copy of the tree whose facts.toml names other files, title, section, record and failure"
  rm -rf "$copy"
  mkdir -p "$copy"
  tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude='./.ccache*' --exclude=./.git -cf - . |
    tar -C "$copy" -xf -
  $python - "$copy/facts.toml" <<'PYTHON'
import re, sys
path = sys.argv[1]
text = open(path).read()
changes = {
    "installer_file": "Changed-Setup.exe", "installer_summary_file": "Changed-Setup.summary.txt",
    "program_folder": "Changed Folder", "program_file": "Changed.exe", "shortcut_file": "Changed.lnk",
    "application_image_file": "Changed.exe.gz", "driver_setup_file": "Changed_Setup.exe",
    "unique_prefix": "CHANGED-", "standin_log_file": "Changed_Setup.log", "version": "9.99",
    "section": ".chgpay", "magic": "CHANGEDP",
}
for key, value in changes.items():
    text, count = re.subn(r'(?m)^%s = "[^"]*"$' % key, '%s = "%s"' % (key, value), text)
    assert count == 1, key
text = text.replace("layout = 1\n", "layout = 7\n")
# The driver setup step's failure under Wine, with its own text and exit code.
old = 'text = "Unable to write to temp directory"\nexit_code = 3\n'
assert old in text
text = text.replace(old, 'text = "Changed: no writing to temp"\nexit_code = 9\n')
open(path, "w").write(text)
PYTHON
  # The copy's scripts read the copy's facts.
  source "$copy/scripts/facts.sh"
  [ "$VELK_PROGRAM_FILE" = Changed.exe ] || fail "the copy's scripts read '$VELK_PROGRAM_FILE'"

  echo "== the installer built from the copy"
  status=0
  bash "$copy/scripts/build.sh" --installer "$build" >"$work/build.log" 2>&1 || status=$?
  [ "$status" = 0 ] || { tail -n 30 "$work/build.log" >&2; fail "the copy's build failed ($status)"; }
  installer=$build/$VELK_INSTALLER_FILE
  [ -f "$installer" ] && [ -f "$build/$VELK_INSTALLER_SUMMARY_FILE" ] || fail "no $installer and its summary"
  # (A variable, not a pipe into grep -q: an early grep exit would fail the pipe.)
  strings=$(x86_64-w64-mingw32-strings -a "$installer")
  grep -qxF "$VELK_TITLE" <<<"$strings" || fail "the title '$VELK_TITLE' is not in it"

  echo "== the copy's inspection reads it, the tree's refuses it"
  bash "$copy/scripts/inspect-installer.sh" "$installer" >"$work/inspection" || { cat "$work/inspection" >&2
    fail "the copy's inspection of its installer"; }
  grep -q '^application:   .*, intact' "$work/inspection" && grep -q '^driver setup:  .*, intact' "$work/inspection" ||
    { cat "$work/inspection" >&2; fail "the copy's inspection does not find the images intact"; }
  status=0
  bash "$source_dir/scripts/inspect-installer.sh" "$installer" >"$work/refusal" || status=$?
  [ "$status" = 1 ] && grep -q '^NOT a VELK-360 installer: .*payload section' "$work/refusal" ||
    { cat "$work/refusal" >&2; fail "the tree's inspection of the copy's installer ended with $status"; }
  bash "$copy/tests/check-installer.sh" "$installer" "$build/payload/velk_standin_app.exe" \
    "$build/payload/velk_standin_driver.exe" >"$work/checks" 2>&1 || { cat "$work/checks" >&2
    fail "the copy's checks of its installer"; }

  echo "== it installs under the new names and fails with the new text and exit code"
  source "$source_dir/scripts/wine-env.sh"
  use_test_prefix "${VELK_TEST_NAME:-facts_changed}"
  status=0
  timeout -k 5 60 bash -c 'source "$1"; run_wine "$2" -installglobal -desktopicon' _ \
    "$source_dir/scripts/wine-env.sh" "$installer" >"$work/install.log" 2>&1 || status=$?
  [ "$status" = 0 ] || { cat "$work/install.log" >&2; fail "the installation ended with $status"; }
  velk_installed_paths "$WINEPREFIX/drive_c"
  cmp -s "$VELK_ALL_PROGRAM" "$build/payload/velk_standin_app.exe" || fail "no application at $VELK_ALL_PROGRAM"
  target="C:\\Program Files\\$VELK_PROGRAM_FOLDER\\$VELK_PROGRAM_FILE"
  for shortcut in "$VELK_ALL_START_MENU" "$VELK_ALL_DESKTOP"; do
    [ -f "$shortcut" ] || fail "no shortcut $shortcut"
    # The shortcut's target, as its link information holds it.
    strings=$(x86_64-w64-mingw32-strings -a "$shortcut")
    grep -qxF "$target" <<<"$strings" || fail "$shortcut does not lead to $target"
  done
  [ ! -e "$(dirname "$VELK_ALL_PROGRAM")/../VELK-360" ] || fail "a program folder of the tree's name was made"
  status=0
  timeout -k 5 60 bash -c 'source "$1"; run_wine "$2" -installdriver' _ \
    "$source_dir/scripts/wine-env.sh" "$installer" >"$work/driver.log" 2>/dev/null || status=$?
  # Wine keeps no access list, so the driver setup's folder cannot be made
  # admin-only: the step fails with the text and exit code of the copy's facts.
  [ "$status" = 9 ] || fail "the driver setup step ended with $status, not 9"
  [ "$(tr -d '\r' <"$work/driver.log")" = "Changed: no writing to temp" ] ||
    fail "the driver setup step wrote '$(cat "$work/driver.log")'"
  echo "the changed facts reached the installer, the scripts and the inspection"
  ;;
*)
  fail "no part $part"
  ;;
esac
