#!/usr/bin/env bash
# Builds and runs the benchmark, Release, in build-bench/:
# - tkbench: the programs' own code on large banks, timed against SQLite's C
#   API and the sqlite3 shell on the same data in the same run;
# - tkstartup: each program's start-up to its first window on screen (an Xvfb
#   of its own), against a bare Qt Widgets dialog with the same controls.
# The figures, and how each row of them is measured: docs/performance.md.
# Usage:
#   scripts/bench.sh [tkbench options]   both; options go to tkbench (--quick
#                                        for a check in seconds, --help); with
#                                        --quick tkstartup runs 5 starts each
#   scripts/bench.sh startup [options]   start-up only; options go to tkstartup
#                                        (--runs N, --only, --versus DIR, --help)
#   scripts/bench.sh care [options]      the bank's care only (bankcarebench: start
#                                        with and without the checks, backup,
#                                        restore); options --quick, --runs N,
#                                        --questions N, --results N
#   scripts/bench.sh --only results      the results window only: filling it and
#                                        exporting it with 1,000,000 results
#   scripts/bench.sh sheets [options]    workbooks (tksheetbench): importing 100,000 rows
#                                        from .xlsx against the exchange file, peak
#                                        memory of each, the preview's first rows,
#                                        the real preview on screen (offscreen, or
#                                        QT_QPA_PLATFORM=xcb with a DISPLAY);
#                                        options --quick, --rows N, --runs N,
#                                        --only import,read,preview,window,memory
#   scripts/bench.sh formats [options]   Moodle's formats (tkformatbench): importing
#                                        10,000 questions from Moodle XML against the
#                                        exchange file; options --quick, --runs N,
#                                        --questions N
#   scripts/bench.sh server [options]    the class server (tkserverbench): the bank's
#                                        operations on PostgreSQL against plain libpq
#                                        and psql; options --quick, --runs N,
#                                        --questions N, --import N, --export N
#   scripts/bench.sh serverload [options] a class on the server (tkserverload): student
#                                        processes practising while the teacher
#                                        imports; options --students N, --seconds N,
#                                        --import N, --questions N, --size N
#   scripts/bench.sh analysis [options] the answer log only (tkanalysisbench): options
#                                        --quick, --runs N, --exercises N, --size N,
#                                        --students N, --subjects N, --questions N
#   Both server modes start a throw-away server of their own (scripts/pgserver.sh)
#   in a temporary folder and stop it when they end, however they end;
#   TK_PG_MAX_CONNECTIONS sets its max_connections (200 unless set; 100 is
#   PostgreSQL's default).
set -euo pipefail
cd "$(dirname "$0")/.."

# The class server's benchmarks: a server of their own, then one program.
if [[ "${1:-}" == server || "${1:-}" == serverload ]]; then
    mode=$1
    shift
    scripts/deps.sh test  # PostgreSQL's server and psql
    scripts/deps.sh bench # what the benchmark's build needs
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
    if [[ $mode == server ]]; then
        program=tkserverbench
        cmake --build build-bench -j"$(nproc)" --target tkserverbench
    else
        program=tkserverload
        cmake --build build-bench -j"$(nproc)" --target tkserverload tkserverstudent
    fi
    pgdir=$(mktemp -d /tmp/tk-benchserver.XXXXXX)
    trap 'scripts/pgserver.sh stop "$pgdir"; rmdir "$pgdir" 2>/dev/null || true' EXIT
    # Ended by a signal, the script still stops its server on the way out.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    scripts/pgserver.sh start "$pgdir"
    set -a
    eval "$(scripts/pgserver.sh env "$pgdir")"
    set +a
    status=0
    build-bench/bin/$program "$@" || status=$?
    exit $status
fi

only_startup=false
if [[ "${1:-}" == startup ]]; then
    only_startup=true
    shift
fi
only_care=false
if [[ "${1:-}" == care ]]; then
    only_care=true
    shift
fi
only_analysis=false
if [[ "${1:-}" == analysis ]]; then
    only_analysis=true
    shift
fi
only_sheets=false
if [[ "${1:-}" == sheets ]]; then
    only_sheets=true
    shift
fi
only_formats=false
if [[ "${1:-}" == formats ]]; then
    only_formats=true
    shift
fi

scripts/deps.sh test  # the test set brings the sqlite3 shell
scripts/deps.sh bench # Xvfb and the xcb headers for tkstartup

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
targets=(tkstartup examrun itemforge demo_bank)
$only_startup || targets+=(tkbench bankcarebench tksheetbench tkformatbench)
cmake --build build-bench -j"$(nproc)" --target "${targets[@]}"

if $only_care; then
    build-bench/bin/bankcarebench "$@"
    exit
fi

if $only_analysis; then
    cmake --build build-bench -j"$(nproc)" --target tkanalysisbench
    build-bench/bin/tkanalysisbench "$@"
    exit
fi

if $only_sheets; then
    build-bench/bin/tksheetbench "$@"
    exit
fi

if $only_formats; then
    build-bench/bin/tkformatbench "$@"
    exit
fi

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

# The mistake book (tkbookbench): opened, drawn from and updated at 100,000
# entries against SQLite's C API (--quick: 10,000).
echo
cmake --build build-bench -j"$(nproc)" --target tkbookbench
book_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && book_args=(--quick)
done
build-bench/bin/tkbookbench "${book_args[@]}"

# The answer log and its analysis (tkanalysisbench): 3,000,000 answers in one
# subject (--quick: 300,000): one exercise stored, the analysis, the file's
# size, the exercise's end.
echo
cmake --build build-bench -j"$(nproc)" --target tkanalysisbench
analysis_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && analysis_args=(--quick)
done
build-bench/bin/tkanalysisbench "${analysis_args[@]}"

# The bank's care on the large bank (1,000,000 questions; --quick: 20,000).
care_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && care_args=(--quick)
done
echo
build-bench/bin/bankcarebench "${care_args[@]}"

# Workbooks (100,000 rows; --quick: 5,000).
sheet_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && sheet_args=(--quick)
done
echo
build-bench/bin/tksheetbench "${sheet_args[@]}"

# Moodle's formats (tkformatbench): a Moodle XML file of 10,000 questions
# imported against the exchange file (--quick: 1,000).
formats_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && formats_args=(--quick)
done
echo
build-bench/bin/tkformatbench "${formats_args[@]}"
