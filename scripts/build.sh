#!/usr/bin/env bash
# Configures and builds Quorindel in build/ (or $QD_BUILD_DIR) with $QD_JOBS jobs (default: all
# cores). Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QD_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${QD_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_UNITY_BUILD="${QD_UNITY:-ON}" "$@"
cmake --build "$build" --parallel "${QD_JOBS:-$(nproc)}"
