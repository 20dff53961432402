#!/usr/bin/env bash
# Builds the fuzz target NAME with clang's libFuzzer under AddressSanitizer and runs it
# for SECONDS, starting from the saved corpus in fuzz/corpus/NAME.
# usage: scripts/fuzz.sh NAME SECONDS (built in $QD_BUILD_DIR, default build-fuzz/ in the source folder)
set -euo pipefail
name="${1:?usage: scripts/fuzz.sh NAME SECONDS}"
seconds="${2:?usage: scripts/fuzz.sh NAME SECONDS}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# NAME may be the start of a target's name (xml for xml_parser) when only one target starts so.
if [[ ! -d "$root/fuzz/corpus/$name" ]]; then
  matches=()
  for dir in "$root"/fuzz/corpus/"$name"*/; do
    [[ -d "$dir" ]] && matches+=("$(basename "$dir")")
  done
  if [[ ${#matches[@]} -ne 1 ]]; then
    echo "fuzz.sh: no single fuzz target named or starting with '$name'; targets:" \
      "$(cd "$root/fuzz/corpus" && echo *)" >&2
    exit 2
  fi
  name="${matches[0]}"
fi
build="${QD_BUILD_DIR:-$root/build-fuzz}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQD_FUZZ=ON -DQD_BUILD_TESTS=OFF -DQD_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$name" --parallel "${QD_JOBS:-$(nproc)}"
work="$build/corpus-$name"
mkdir -p "$work"
# New finds go to the work folder; the saved corpus stays small and is changed by hand.
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_$name" -max_total_time="$seconds" \
  -artifact_prefix="$build/" "$work" "$root/fuzz/corpus/$name"
