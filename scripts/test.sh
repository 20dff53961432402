#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QD_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$@"
cd "$build"
# Tests that need a display run under a virtual one.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --parallel "${QD_JOBS:-$(nproc)}" --timeout 600
