#!/usr/bin/env bash
# Fuzzes the exchange-file reader (decoder, line and field splitter) with
# libFuzzer for a bounded time: scripts/fuzz.sh [seconds, default 120].
# New inputs go to fuzz-out/; a crash is written as fuzz-out/crash-*: add it
# to tests/fuzz/corpus/ once fixed, so every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
seconds=${1:-120}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build build-fuzz -j"$(nproc)" --target fuzz_exchange
mkdir -p fuzz-out/corpus
build-fuzz/tests/fuzz_exchange fuzz-out/corpus tests/fuzz/corpus \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix=fuzz-out/
