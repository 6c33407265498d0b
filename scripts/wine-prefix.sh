#!/usr/bin/env bash
# Makes the template Wine prefix that every test copies (once per test run).
set -euo pipefail
root=${VELK_WINE_ROOT:?VELK_WINE_ROOT names the folder of the test prefixes}
rm -rf "$root"
bash "$(dirname "$0")/new-wine-prefix.sh" "$root/template"
