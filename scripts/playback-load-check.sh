#!/usr/bin/env bash
# Load check of playback: a 2 s file played 100 times through the engine on the JACK dummy server
# while 12 busy processes run; every play must end within 1 s of its length. Prints each play's
# time and a summary; exits non-zero when a play was late. The test binary draws nothing (its
# windows are offscreen), so no display is needed.
# usage: scripts/playback-load-check.sh [BUILD_DIR] [PLAYS]
set -u
# JACK keeps its registry of servers (eight at most) in /dev/shm, shared by the whole machine: the
# check runs with a /dev/shm and System V IPC of its own (private mount and IPC namespaces), so
# that its dummy server neither meets nor leaves anything behind for other users' servers.
if [ -z "${QD_PRIVATE_SHM:-}" ]; then
  if ! command -v unshare >/dev/null 2>&1; then
    echo "playback-load-check: 'unshare' (util-linux) is needed to give the check a /dev/shm of its own" >&2
    exit 2
  fi
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(-r)
  if ! unshare "${as_root[@]}" -m -i --propagation private true 2>/dev/null; then
    echo "playback-load-check: unshare cannot make private mount and IPC namespaces here" \
         "(run as root or enable unprivileged user namespaces)" >&2
    exit 2
  fi
  export QD_PRIVATE_SHM=1
  exec unshare "${as_root[@]}" -m -i --propagation private bash -c \
    'mount -t tmpfs -o size=1g,mode=1777 tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
fi
build=${1:-build}
plays=${2:-100}
busy=()
stop_busy() { for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done; }
trap stop_busy EXIT
for i in $(seq 1 12); do yes >/dev/null & busy+=($!); done
QD_LOAD_CHECK_PLAYS=$plays stdbuf -oL "$build/tests/engine/test_engine" --gtest_also_run_disabled_tests \
  --gtest_filter='EngineRecording.DISABLED_LoadCheckEveryPlayOfATwoSecondFileEnds'
