#!/usr/bin/env bash
# Builds Sparkfall from scratch and runs every test three times: a plain optimised build,
# then under AddressSanitizer + UndefinedBehaviorSanitizer, then under ThreadSanitizer; then
# runs every fuzz target for a few seconds (tools/fuzz.sh), so that a reader that crashes on
# its seeds or on what a short run finds fails here too.
# Tests that need OpenGL use SDL's offscreen driver or an Xvfb of their own; no display is
# needed. The thread-sanitizer run leaves out the OpenGL tests (the software renderer's own
# threads are not ours to check).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"

export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

jobs=$(nproc)
run() {
  local name=$1; shift
  local ctest_args=()
  if [ "$1" = "--no-gl" ]; then ctest_args=(-LE "^gl$"); shift; fi
  local build="$root/build/test-$name"
  echo "=== $name ==="
  rm -rf "$build"
  cmake -S "$root" -B "$build" "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  (cd "$build" && ctest --output-on-failure -j"$jobs" "${ctest_args[@]}")
}

run plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
run asan -DSPARKFALL_SANITIZE=address -DSPARKFALL_BENCH=OFF
run tsan --no-gl -DSPARKFALL_SANITIZE=thread -DSPARKFALL_BENCH=OFF
"$root/tools/fuzz.sh" 5
