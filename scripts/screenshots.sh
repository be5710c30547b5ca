#!/usr/bin/env bash
# Remakes the screenshots of the user guide (docs/images/*.png) from the real
# programs: both run on a virtual display (Xvfb) on a copy of the demo bank,
# and are driven from outside like a user would, by clicks and keys
# (xdotool), finding each control through the accessibility interface
# (AT-SPI) by its caption or accessible name. A small window manager
# (openbox) gives the windows their title bars. Run it again when a window
# changes.
#
#   scripts/screenshots.sh [OUTPUT-FOLDER]      default docs/images
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/images}")
scripts/deps.sh screenshots
for tool in Xvfb openbox xdotool import sqlite3 dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || [ -x "$tool" ] \
        || { echo "missing $tool: scripts/deps.sh screenshots installs it" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "missing python3-pyatspi" >&2; exit 1; }

build=${SCREENSHOT_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target examrun itemforge mkbank demolog

# The programs in a folder of their own, on the demo bank with a few earlier
# results (made-up students) so that the leaderboard is not empty; in the
# teacher's folder an exchange file as a spreadsheet saves it (UTF-8, '|',
# no quoting), a workbook LibreOffice Calc wrote (the suites' fixture: a
# title over the header, the header in row 3, a second sheet) and a test
# paper Writer wrote (the suites' fixture: a numbered list, an image, a
# formula, the key in a table).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=$work/app
mkdir -p "$app/wav" "$work/文件" "$out"
cp "$build"/bin/examrun "$build"/bin/itemforge "$app/"
cp resources/wav/*.wav "$app/wav/"
"$build"/bin/mkbank --demo "$app/data/tk.db"
# A made-up class's exercises of the demo subject in the answer log, for
# the analysis windows.
"$build"/bin/demolog "$app" 计算机基础 >/dev/null
sqlite3 "$app/data/tk.db" "insert into list (姓名,完成数量,对题,错题,完成时间) values
    ('王芳','5','5','0','00:01:12'), ('张伟','5','4','1','00:01:40'),
    ('刘洋','5','3','2','00:02:05'), ('陈静','5','5','0','00:01:31')"
# A subject of 多选 questions for the picture of one (after the demo subject,
# so that the login still offers that first).
sqlite3 "$app/data/tk.db" "create table '多选练习' as select * from base where 0;
    insert into '多选练习' (标识,题目,标准答案,A,B,C,D) values
    (1,'下列设备中，哪些是输入设备？','AC','键盘','显示器','鼠标','打印机'),
    (2,'下列哪些是计算机的存储设备？','ABD','内存','硬盘','CPU','U 盘')"
printf '%s\r\n' '标识|题目|标准答案|A|B|C|D' \
    '101|“题库”中的一道题有几个选项?|C|两个|三个|四个|五个' \
    '102|导出文件的字段用哪个字符分隔?|B|逗号|竖线|分号|空格' >"$work/文件/新题.csv"
cp tests/core/files/fixtures/calc-workbook.xlsx "$work/文件/期末复习.xlsx"
cp tests/core/files/fixtures/writer-numbered.docx "$work/文件/期中练习.docx"

export SCREENSHOT_APP=$app SCREENSHOT_OUT=$out SCREENSHOT_WORK=$work
dbus-run-session -- bash -c '
    set -e
    # Xvfb picks a free display itself and writes its number once it
    # accepts connections.
    displayfd=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$displayfd" ] && break
        sleep 0.1
    done
    [ -s "$displayfd" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -n1 "$displayfd") QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
    rm -f "$displayfd"
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    bus=$!
    openbox >/dev/null 2>&1 &  # title bars and frames, as on a desktop
    wm=$!
    sleep 1
    status=0
    /usr/bin/python3 "$0" || status=$?
    kill $wm $bus $xvfb 2>/dev/null || true
    exit $status
' docs/screenshots.py 2> >(grep -v -E 'dbus-daemon|AccessDenied|SpiRegistry' >&2)
ls -l "$out"
