#!/usr/bin/env bash
# Load check of playback: a 2 s file played 100 times through the engine on the JACK dummy server
# while 12 busy processes run; every play must end within 1 s of its length. Prints each play's
# time and a summary; exits non-zero when a play was late.
# usage: scripts/playback-load-check.sh [BUILD_DIR] [PLAYS]
set -u
build=${1:-build}
plays=${2:-100}
busy=()
stop_busy() { for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done; }
trap stop_busy EXIT
for i in $(seq 1 12); do yes >/dev/null & busy+=($!); done
QD_LOAD_CHECK_PLAYS=$plays stdbuf -oL "$build/tests/Engine/test_Engine" --gtest_also_run_disabled_tests \
  --gtest_filter='EngineRecording.DISABLED_LoadCheckEveryPlayOfATwoSecondFileEnds'
