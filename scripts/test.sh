#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QD_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$@"
cd "$build"
# Tests that need a display run under a virtual one. It must not reset when its last client
# leaves: most test processes never connect, so the count often falls to none, and a process
# connecting while the server resets has its connection cut.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --parallel "${QD_JOBS:-$(nproc)}" --timeout 600
