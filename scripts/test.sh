#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: a normal build, and
# a build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking.
# Both builds run even when the first fails; the exit status is 0 only when
# both passed, and a summary of both ends the output. TK_JOBS (or
# CMAKE_BUILD_PARALLEL_LEVEL) sets the parallel jobs, default the number of
# cores. The tests take their locale and environment from the test
# definitions (tests/CMakeLists.txt), not from the calling shell.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=${TK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}

# The tests of the class server start a throw-away PostgreSQL server in each
# build folder and stop it when they end; should ctest itself be interrupted,
# the server is stopped here.
stop_test_servers() {
    for b in build build-asan; do
        scripts/pgserver.sh stop "$b/pgserver" || true
        scripts/pgserver.sh stop "$b/pgserver100" || true
        tests/integration/classserver_page.sh stop "$b/classpage" || true
    done
}
trap stop_test_servers EXIT
trap 'exit 130' INT TERM

# One build: configure, build, run every suite. Prints one line for the
# summary to the file SUMMARY and returns non-zero when anything failed.
build_and_test() { # NAME DIR SUMMARY CMAKE-ARGUMENTS...
    local name=$1 dir=$2 summary=$3
    shift 3
    echo "== $name ($dir/)"
    if ! cmake -S . -B "$dir" "$@"; then
        echo "$name ($dir/): configuring FAILED" >>"$summary"
        return 1
    fi
    if ! cmake --build "$dir" -j"$jobs"; then
        echo "$name ($dir/): building FAILED" >>"$summary"
        return 1
    fi
    local log=$dir/ctest-output.txt status=0
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=$?
    local counts
    counts=$(grep -a -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    if [ "$status" = 0 ]; then
        echo "$name ($dir/): ${counts:-ctest passed}" >>"$summary"
    else
        local failed
        failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -a -E '^[[:space:]]+[0-9]+ - ' \
                 | sed -E 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/' | tr '\n' ' ')
        echo "$name ($dir/): ${counts:-ctest exited $status}; FAILED: ${failed:-see $log}" >>"$summary"
    fi
    return "$status"
}

summary=$(mktemp)
trap 'stop_test_servers; rm -f "$summary"' EXIT
status=0
build_and_test "normal build" build "$summary" -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
build_and_test "sanitizer build" build-asan "$summary" -DCMAKE_BUILD_TYPE=Debug -DTK_SANITIZE=ON || status=1

echo
echo "== summary"
cat "$summary"
if [ "$status" = 0 ]; then echo "both builds passed"; else echo "FAILED: see above"; fi
exit "$status"
