#!/usr/bin/env bash
# Builds Sparkfall (installing what it needs) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPARKFALL_BENCH=OFF >/dev/null
cmake --build "$build" --target sparkfall -j"$(nproc)"
exec "$build/app/sparkfall"
