#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QD_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$@"
cd "$build"
# Every include of src/ must name a file of a library the including library links (the map comes
# from the configure step above). Its failure fails the run, after the tests have run too.
layering=0
python3 "$root/scripts/check-layering.py" "$build" || layering=$?
# Tests that need a display run under a virtual one. It must not reset when its last client
# leaves: most test processes never connect, so the count often falls to none, and a process
# connecting while the server resets has its connection cut.
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --parallel "${QD_JOBS:-$(nproc)}" --timeout 600 || status=$?
# What a failed test printed is repeated at the end, where a log cut to its tail still shows it.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  echo
  echo "==== What the failed tests printed (from Testing/Temporary/LastTest.log) ===="
  awk '/^[0-9]+\/[0-9]+ Testing: / { section = ""; keep = 1 }
       keep { section = section $0 "\n" }
       /^Test Failed\.$/ && keep { printf "%s\n", section; keep = 0 }
       /^Test Passed\.$/ { keep = 0 }' Testing/Temporary/LastTest.log | tail -n 400
fi
if [ "$status" -eq 0 ] && [ "$layering" -ne 0 ]; then
  echo "The layering check failed (see its list above)."
  status=$layering
fi
exit "$status"
