#!/usr/bin/env bash
# Builds what it runs: both programs, mkbank and the demo bank beside them
# (an existing bank is kept), not the test suite; then starts the practice
# client. Without a display it starts one (Xvfb on :99) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target examrun itemforge demo_bank

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export DISPLAY=:99
    if [ ! -e /tmp/.X11-unix/X99 ]; then
        Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 &
        sleep 1
    fi
    echo "No display: examrun runs on the virtual display :99."
fi
exec build/bin/examrun
