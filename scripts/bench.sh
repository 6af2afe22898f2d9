#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; extra arguments go to each benchmark program,
# for example --benchmark_filter=ReadBinary. At the end, each figure that names its yardsticks
# (the codec's read, its read and write, libplist) is printed beside them as a ratio, and each
# benchmark run at 100,000 and 200,000 with how it grows (scripts/bench_ratios.py). Last, the peak
# memory of plistconv converting a 1,000,000-entry XML file, beside the file's size
# (scripts/bench_plistconv_memory.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${VELLUMARK_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMARK_BENCH=ON -DVELLUMARK_TESTS=OFF
cmake --build "$build"
results="$build/results"
rm -rf "$results"
mkdir -p "$results"
for program in "$build"/bench/*/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_out="$results/$(basename "$program").json" --benchmark_out_format=json "$@"
done
python3 scripts/bench_ratios.py "$results"/*.json
bash scripts/bench_plistconv_memory.sh "$build/tools/plistconv/plistconv"
