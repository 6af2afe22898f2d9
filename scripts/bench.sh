#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; extra arguments go to each benchmark program,
# for example --benchmark_filter=ReadBinary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${VELLUMARK_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMARK_BENCH=ON -DVELLUMARK_TESTS=OFF
cmake --build "$build"
for program in "$build"/bench/*/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" "$@"
done
