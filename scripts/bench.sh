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
#   scripts/bench.sh papers [options]    test papers (tkpaperbench): a paper of 1,000
#                                        questions read from a text and a Word document,
#                                        imported against the exchange file, the real
#                                        preview on screen (offscreen, or
#                                        QT_QPA_PLATFORM=xcb with a DISPLAY), and papers
#                                        10 and 100 times larger read; options --quick,
#                                        --runs N, --questions N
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
#   scripts/bench.sh instructions [options] tkbench and tkbookbench under callgrind
#                                        (valgrind): each side of every row run once,
#                                        then once with the count on, the instructions of ours
#                                        and the floor and their ratio; options go to
#                                        tkbench (--quick, --only, sizes). Slow: use
#                                        --quick or small sizes
#   scripts/bench.sh layout [options]    a question's layout at 10,000 to 1,000,000
#                                        questions against the scan it took before
#                                        (tkbench --only layout-sizes), and the plot
#                                        docs/layout-sizes.svg of both (gnuplot)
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

# Instruction counts: each dump of callgrind is named "<row> ours" or "<row>
# floor" by the benchmark (bench/benchsupport.h); the table pairs them.
if [[ "${1:-}" == instructions ]]; then
    shift
    scripts/deps.sh test
    scripts/deps.sh bench
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
    cmake --build build-bench -j"$(nproc)" --target tkbench tkbookbench
    out=$(mktemp -d /tmp/tk-instructions.XXXXXX)
    trap 'rm -rf "$out"' EXIT
    quick=()
    for a in "$@"; do
        [[ "$a" == --quick ]] && quick=(--quick)
    done
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
        --callgrind-out-file="$out/tkbench.%p" build-bench/bin/tkbench "$@" >"$out/tkbench.log" 2>&1 || true
    valgrind --tool=callgrind --collect-atstart=no \
        --callgrind-out-file="$out/tkbookbench.%p" build-bench/bin/tkbookbench "${quick[@]}" \
        >"$out/tkbookbench.log" 2>&1 || true
    echo "| Row | Ours (instructions) | Floor (instructions) | Ratio |"
    echo "|---|---|---|---|"
    awk '
        function millions(n) { return n >= 1e6 ? sprintf("%.1f M", n / 1e6) : sprintf("%.1f k", n / 1e3) }
        /^desc: Trigger: Client Request: / {
            label = substr($0, length("desc: Trigger: Client Request: ") + 1)
            n = split(label, part, " ")
            side = part[n]
            row = substr(label, 1, length(label) - length(side) - 1)
        }
        /^totals: / && row != "" {
            count[row, side] = $2
            if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
            row = ""
        }
        END {
            for (i = 1; i <= rows; i++) {
                r = order[i]
                o = count[r, "ours"]; f = count[r, "floor"]
                ratio = f > 0 ? sprintf("%.2f", o / f) : "—"
                printf "| %s | %s | %s | %s |\n", r, millions(o), millions(f), ratio
            }
        }' $(ls "$out"/tkbench.*.* 2>/dev/null | sort -V) $(ls "$out"/tkbookbench.*.* 2>/dev/null | sort -V)
    exit
fi

if [[ "${1:-}" == layout ]]; then
    shift
    scripts/deps.sh test
    scripts/deps.sh bench
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
    cmake --build build-bench -j"$(nproc)" --target tkbench
    work=$(mktemp -d /tmp/tk-layout.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && QT_QPA_PLATFORM=offscreen "$OLDPWD/build-bench/bin/tkbench" --only layout-sizes "$@")
    cp "$work/layout-sizes.dat" docs/layout-sizes.dat
    gnuplot -e "data='docs/layout-sizes.dat'; out='docs/layout-sizes.svg'" scripts/layoutplot.gp
    echo "docs/layout-sizes.svg"
    exit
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
only_papers=false
if [[ "${1:-}" == papers ]]; then
    only_papers=true
    shift
fi

scripts/deps.sh test  # the test set brings the sqlite3 shell
scripts/deps.sh bench # Xvfb and the xcb headers for tkstartup

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTK_BUILD_BENCH=ON
targets=(tkstartup examrun itemforge demo_bank)
$only_startup || targets+=(tkbench bankcarebench tksheetbench tkformatbench tkpaperbench)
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

if $only_papers; then
    build-bench/bin/tkpaperbench "$@"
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

# Test papers (tkpaperbench): a paper of 1,000 questions read and imported
# against the exchange file (--quick: 2 runs).
papers_args=()
for a in "$@"; do
    [[ "$a" == --quick ]] && papers_args=(--quick)
done
echo
build-bench/bin/tkpaperbench "${papers_args[@]}"
