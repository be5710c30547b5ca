#!/usr/bin/env bash
# Builds and runs the benchmark: the programs' own code on large banks, timed
# against SQLite's C API and the sqlite3 shell on the same data in the same
# run. Extra arguments go to tkbench (--quick for a check in seconds, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test # the test set brings the sqlite3 shell

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
cmake --build build-bench -j"$(nproc)" --target tkbench
QT_QPA_PLATFORM=offscreen build-bench/bin/tkbench "$@"
