#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: a normal build, and
# a build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)

# The tests of the class server start a throw-away PostgreSQL server in each
# build folder and stop it when they end; should ctest itself be interrupted,
# the server is stopped here.
stop_test_servers() {
    for b in build build-asan; do scripts/pgserver.sh stop "$b/pgserver" || true; done
}
trap stop_test_servers EXIT
trap 'exit 130' INT TERM

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTK_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
