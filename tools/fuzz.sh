#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, then runs each for SECONDS.
#
#   tools/fuzz.sh SECONDS [NAME...]
#
# A target is fuzz/fuzz_<name>.cpp with its seeds in fuzz/corpus/<name>/; without names, every
# target runs, one after the other. Inputs a run finds go to build/fuzz/corpus/<name>/ (the
# seeds in the repository stay as they are); an input that crashes, leaks, trips a sanitizer
# or takes longer than 25 s is saved under build/fuzz/artifacts/ and ends the run with an
# error. Each run's log is build/fuzz/logs/<name>.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh SECONDS [NAME...]" >&2
  exit 2
fi
seconds=$1; shift
"$root/tools/install-deps.sh"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in "$root"/fuzz/fuzz_*.cpp; do
    n=$(basename "$src" .cpp); names+=("${n#fuzz_}")
  done
fi

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPARKFALL_FUZZ=ON \
  -DSPARKFALL_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts" "$build/logs"
failed=()
for n in "${names[@]}"; do
  work="$build/corpus/$n"
  mkdir -p "$work"
  log="$build/logs/$n.log"
  echo "=== fuzz_$n for ${seconds}s ==="
  if "$build/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$n-" \
      "$work" "$root/fuzz/corpus/$n" >"$log" 2>&1; then
    grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -1 || true
    grep -E "^stat::number_of_executed_units" "$log" || true
  else
    failed+=("$n")
    tail -40 "$log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $build/artifacts, logs in $build/logs)" >&2
  exit 1
fi
