#!/usr/bin/env bash
# The Windows installer's pages, the Start menu's entries and both programs
# with their icons, as a school's administrator and a student see them under
# Wine's desktop (its own title bars, task bar and Start menu), into
# docs/images/windows/. Run after scripts/windows.sh (the installer in
# build-win/), as root; nobody's Wine prefix of scripts/wineinstall.sh is
# used, and what an earlier run installed there is removed first.
#
#   scripts/winscreenshots.sh [WINE-HOME-OF-NOBODY]   (default /var/cache/tiku-win/wine-nobody-setup)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
home=${1:-${TK_WIN_CACHE:-/var/cache/tiku-win}/wine-nobody-setup}
out=docs/images/windows
setup=$(ls build-win/tiku-setup-*.exe | head -n1)
for tool in setpriv xdotool wine import Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "winscreenshots: missing $tool (scripts/deps.sh windows)" >&2; exit 1; }
done

install -d -o nobody -g nogroup "$home"
work=$(mktemp -d "${TMPDIR:-/tmp}/winscreenshots.XXXXXX")
chmod 755 "$work"
cp "$setup" "$work/" && chmod 644 "$work/$(basename "$setup")"
setup_w="Z:${work//\//\\}\\$(basename "$setup")"

displayfd=$work/display
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$displayfd" ] && break; sleep 0.1; done
[ -s "$displayfd" ] || { echo "winscreenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$displayfd")
openbox >/dev/null 2>&1 &
wm=$!
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=zh_CN.UTF-8 DISPLAY="$DISPLAY" "$@"
}
cleanup() {
    as_nobody wineserver -k 2>/dev/null || true
    kill "$wm" "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sleep 1
[ -f "$home/prefix/system.reg" ] || as_nobody wineboot -i >/dev/null 2>&1
drive=$home/prefix/drive_c
rm -rf "$drive/Program Files/tiku" "$drive/ProgramData/tiku"
as_nobody wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tiku' /f >/dev/null 2>&1 || true

fail() { echo "winscreenshots: $*" >&2; exit 1; }
wait_for() {
    local w
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
# Wine's desktop, 1024×720, with its task bar: every program runs in it
# (it ends with the last of them).
desktop() { wait_for 'shell - Wine desktop' || fail "no Wine desktop"; }
shot() { sleep "${2:-1}"; import -window "$(desktop)" "$out/$1.png"; echo "$out/$1.png"; }
key() { xdotool key --delay 80 "$@"; }
run() { as_nobody wine explorer /desktop=shell,1024x720 "$@" >/dev/null 2>&1 & }

# ---- the installer, page by page
run "$setup_w"
wait_for '通用选择题练习 .* 安装 ?' >/dev/null || fail "no installer"
shot installer-welcome 2
key Return; shot installer-folder
key Return
for _ in $(seq 100); do   # the installation's page, then the last one
    [ -f "$drive/Program Files/tiku/uninstall.exe" ] && break
    sleep 0.2
done
shot installer-finish 3
key Return
sleep 2

# ---- the Start menu's entries, examrun open behind it
run 'C:\Program Files\tiku\examrun.exe'
wait_for '学生登录' >/dev/null || fail "no login"
shot examrun-icon 2
xdotool mousemove --window "$(desktop)" 25 709 click 1; sleep 1
xdotool mousemove --window "$(desktop)" 45 642; sleep 2
shot start-menu
key Escape Escape
as_nobody wineserver -k 2>/dev/null || true; sleep 1

# ---- itemforge from its entry's target, its icon in the title bar
run 'C:\Program Files\tiku\itemforge.exe'
wait_for '选择题库' >/dev/null || fail "no chooser"
shot itemforge-icon 2
as_nobody wineserver -k 2>/dev/null || true; sleep 1

# ---- the uninstaller's choice: the bank kept unless asked
run 'C:\Program Files\tiku\uninstall.exe'
wait_for '通用选择题练习 .* 卸载 ?' >/dev/null || fail "no uninstaller"
sleep 2
key Return; sleep 1
xdotool mousemove --window "$(desktop)" 500 338   # the bank's part, its description beside it
shot uninstaller-parts
key Escape; sleep 1; key Return
echo "Screenshots in $root/$out"
