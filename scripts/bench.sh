#!/usr/bin/env bash
# Builds and runs the benchmark, Release, in build-bench/:
# - tkbench: the programs' own code on large banks, timed against SQLite's C
#   API and the sqlite3 shell on the same data in the same run;
# - tkstartup: each program's start-up to its first window on screen (an Xvfb
#   of its own), against a bare Qt Widgets dialog with the same controls.
# Usage:
#   scripts/bench.sh [tkbench options]   both; options go to tkbench (--quick
#                                        for a check in seconds, --help); with
#                                        --quick tkstartup runs 5 starts each
#   scripts/bench.sh startup [options]   start-up only; options go to tkstartup
#                                        (--runs N, --only, --versus DIR, --help)
#   scripts/bench.sh --only results      the results window only: filling it and
#                                        exporting it with 1,000,000 results
set -euo pipefail
cd "$(dirname "$0")/.."

only_startup=false
if [[ "${1:-}" == startup ]]; then
    only_startup=true
    shift
fi

scripts/deps.sh test  # the test set brings the sqlite3 shell
scripts/deps.sh bench # Xvfb and the xcb headers for tkstartup

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
targets=(tkstartup examrun itemforge demo_bank)
$only_startup || targets+=(tkbench)
cmake --build build-bench -j"$(nproc)" --target "${targets[@]}"

if $only_startup; then
    build-bench/bin/tkstartup "$@"
    exit
fi

QT_QPA_PLATFORM=offscreen build-bench/bin/tkbench "$@"
echo
startup_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && startup_args=(--runs 5)
done
build-bench/bin/tkstartup "${startup_args[@]}"
