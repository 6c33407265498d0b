#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine (in Xvfb, so
# that no test window reaches the desktop). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows "$@"
