#!/bin/bash
# Starts a program on Qt's offscreen platform, waits until its first window
# is shown, reports the bank the program holds open and ends the program.
#
#   firstwindow.sh TITLE SECONDS PROGRAM [ARG...]
#
# A window counts as shown when Qt's accessibility log inserts a visible
# dialog, window or message box of that title (the log names every window as it appears).
# Prints "window: TITLE" and one "open: PATH" line per open file whose name
# ends in tk.db; exit 0. When the program ends first, or another window
# blocks it (an error box), or time runs out: prints the windows seen and the
# program's output, exit 1.
set -u
title=$1 seconds=$2
shift 2

log=$(mktemp)
trap 'rm -f "$log"' EXIT
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.accessibility.cache.debug=true' \
    "$@" >"$log" 2>&1 &
pid=$!

windows() {
    grep -a 'qt.accessibility.cache: insert' "$log" | grep -a -E 'role=(Dialog|Window|AlertMessage)' \
        | grep -a -v '"invisible"' | sed -E 's/.*name="([^"]*)".*/\1/'
}

status=1
for ((tick = 0; tick < seconds * 10; tick++)); do
    if windows | grep -q -x -F "$title"; then
        status=0
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if ((status == 0)); then
    echo "window: $title"
    for fd in /proc/"$pid"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case "$target" in *tk.db) echo "open: $target" ;; esac
    done
else
    if kill -0 "$pid" 2>/dev/null; then
        echo "no window \"$title\" within ${seconds}s"
    else
        wait "$pid"
        echo "the program ended (status $?) before showing \"$title\""
    fi
    echo "windows shown: $(windows | tr '\n' ' ')"
    echo "--- program output:"
    grep -a -v 'qt.accessibility' "$log" | tail -n 20
fi
{ kill -KILL "$pid"; wait "$pid"; } 2>/dev/null # no job report for the kill
exit $status
