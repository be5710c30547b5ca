#!/usr/bin/env bash
# Fuzzes with libFuzzer for a bounded time:
#   scripts/fuzz.sh [seconds, default 120] [target, default exchange]
# exchange: the exchange-file reader and writer (tests/fuzz/corpus/).
# bankopen: the bank's opening and checking on damaged database files
#           (tests/fuzz/bank-corpus/).
# xlsx, ods, csv: the sheet readers of workbooks, OpenDocument spreadsheets
#           and delimited text (tests/fuzz/<reader>-corpus/).
# gift, aiken, moodlexml: the reader of that Moodle format, and every
#           format's writer on what it read (tests/fuzz/<target>-corpus/).
# paper:    the paper reader on text and on a document's lines
#           (tests/fuzz/paper-corpus/).
# docx:     the Word document's reader (tests/fuzz/docx-corpus/).
# New inputs go to fuzz-out/<target>/; a crash is written as
# fuzz-out/<target>/crash-*: add it to the target's corpus once fixed, so
# every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
seconds=${1:-120}
target=${2:-exchange}
case "$target" in
    exchange) corpus=tests/fuzz/corpus; max_len=65536 ;;
    bankopen) corpus=tests/fuzz/bank-corpus; max_len=16384 ;;
    xlsx|ods|csv) corpus=tests/fuzz/$target-corpus; max_len=65536 ;;
    gift|aiken|moodlexml) corpus=tests/fuzz/$target-corpus; max_len=16384 ;;
    paper|docx) corpus=tests/fuzz/$target-corpus; max_len=65536 ;;
    *) echo "unknown fuzz target: $target (exchange, bankopen, xlsx, ods, csv, gift, aiken, moodlexml, paper or docx)" >&2; exit 2 ;;
esac
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
mkdir -p "fuzz-out/$target/corpus"
build-fuzz/tests/"fuzz_$target" "fuzz-out/$target/corpus" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -artifact_prefix="fuzz-out/$target/"
