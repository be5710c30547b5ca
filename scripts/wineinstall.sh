#!/usr/bin/env bash
# The Windows installer's round trip under Wine, as a school's PC goes
# through it: a silent install (/S); both programs started from the targets
# of the Start menu's entries by an ordinary user (nobody) while the program
# folder is the administrator's (root's, not writable by nobody, as Program
# Files is for a student), each storing what it makes in the shared data
# folder; an upgrade over it that keeps the bank and config.ini byte for
# byte; an uninstall that keeps them, a reinstall that uses them again, and
# an uninstall with /PURGE that removes them. (Wine has no administrators:
# the installer runs as nobody too, and the program folder is handed to root
# after it.) The boxes' texts are read through the clipboard, as in
# scripts/winereadonly.sh.
#
#   DISPLAY=:N scripts/wineinstall.sh SETUP.exe WINE-HOME-OF-NOBODY
#
# Run by scripts/windows.sh --test, as root, on its X server (with a window
# manager). Nobody's Wine prefix is made in WINE-HOME-OF-NOBODY the first
# time; what an earlier run installed there is removed first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
setup=$(realpath "$1")
home=$2
for tool in setpriv xdotool xclip wine sqlite3 iconv; do
    command -v "$tool" >/dev/null || { echo "wineinstall: missing $tool (scripts/deps.sh windows)" >&2; exit 1; }
done

install -d -o nobody -g nogroup "$home"
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=zh_CN.UTF-8 DISPLAY="$DISPLAY" "$@"
}
[ -f "$home/prefix/system.reg" ] || as_nobody wineboot -i >/dev/null 2>&1

drive=$home/prefix/drive_c
programs="$drive/Program Files/tiku"
data=$drive/ProgramData/tiku
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tiku'

work=$(mktemp -d "${TMPDIR:-/tmp}/wineinstall.XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -d "$programs" ] && chown -R nobody:nogroup "$programs"
    as_nobody wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cp "$setup" "$work/" && chmod 644 "$work/$(basename "$setup")"
setup_w="Z:${work//\//\\}\\$(basename "$setup")"

# A clean PC: nothing of an earlier run.
rm -rf "$programs" "$data" "$menu/通用选择题练习.lnk" "$menu/通用练习题库.lnk"
as_nobody wine reg delete "$key" /f >/dev/null 2>&1 || true

fail() {
    [ -s "${log:-}" ] && tail -n 20 "$log" >&2
    echo "wineinstall: $*" >&2
    exit 1
}
wait_for() {
    local w
    for _ in $(seq 600); do
        w=$(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
title() { xdotool getwindowname "$1"; }
press() { xdotool windowactivate --sync "$1" key --delay 50 "${@:2}"; sleep 0.3; }
box_text() {
    printf '' | xclip -selection clipboard
    press "$1" ctrl+c
    xclip -o -selection clipboard 2>/dev/null || true
}
sums() { sha256sum "$data/data/tk.db" "$data/config.ini"; }
# A program ended as a user ends it: Alt+F4 on its active window (the window
# manager's close); the bank is closed and its run note removed.
end_program() {
    xdotool key --delay 50 alt+F4
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; pid=; return 0; }
        sleep 0.1
    done
    fail "the program did not end on Alt+F4"
}
# The programs' own output (Wine's sound backend says much) goes to a log,
# shown when something failed.
log=$work/programs.log
start_program() { as_nobody wine "$1" >>"$log" 2>&1 & pid=$!; }
registered() { as_nobody wine reg query "$key" /v DisplayVersion >/dev/null 2>&1; }

# ---- a silent install on a clean PC
as_nobody wine "$setup_w" /S || fail "the silent install failed"
for f in examrun.exe itemforge.exe mkbank.exe Qt6Core.dll uninstall.exe datafolder.ini \
         licenses/README.txt wav/ok.wav template/demo.db template/config.ini; do
    [ -f "$programs/$f" ] || fail "no $f in the program folder"
done
[ ! -e "$programs/data" ] || fail "a data folder beside the programs"
[ "$(iconv -f UTF-16 -t UTF-8 "$programs/datafolder.ini" | tr -d '\r' | grep '^folder=')" \
  = 'folder=C:\ProgramData\tiku' ] || fail "datafolder.ini names no C:\\ProgramData\\tiku"
cmp -s "$programs/template/demo.db" "$data/data/tk.db" || fail "the bank is not the demo bank"
[ "$(sqlite3 "$data/data/tk.db" 'SELECT count(*) FROM 计算机基础')" = 44 ] || fail "no demo subject"
cmp -s "$root/packaging/debian/config.ini" "$data/config.ini" || fail "config.ini is not the first one"
registered || fail "not registered among the installed programs"
echo "Installed silently: the programs in C:\\Program Files\\tiku, the demo bank and config.ini in C:\\ProgramData\\tiku"

# ---- the Start menu's entries and their targets
declare -A target=()
for entry in 通用选择题练习:examrun 通用练习题库:itemforge; do
    link="$menu/${entry%%:*}.lnk"
    [ -f "$link" ] || fail "no Start menu entry ${entry%%:*}"
    mapfile -t lnk < <("$root/scripts/lnktarget.py" "$link")
    [ "${lnk[0]}" = "C:\\Program Files\\tiku\\${entry#*:}.exe" ] || fail "${entry%%:*} leads to ${lnk[0]}"
    [ "${lnk[1]}" = 'C:\Program Files\tiku' ] || fail "${entry%%:*} starts in ${lnk[1]}"
    target[${entry#*:}]=${lnk[0]}
    echo "Start menu: ${entry%%:*} -> ${lnk[0]} (in ${lnk[1]}; ${lnk[2]})"
done

# ---- the programs as an ordinary user, the program folder the administrator's
chown -R root:root "$programs" && chmod -R go-w "$programs"
printf '[base]\r\nnum=2\r\n' >"$data/config.ini"    # the administrator's exercise size: two questions
files() { (cd "$programs" && find . -print0 | sort -z | xargs -0 ls -ld --time-style=full-iso | awk '{$2=""; print}'); }
before=$(files)

start_program "${target[examrun]}"
w=$(wait_for '提 示|学生登录') || fail "examrun showed no window"
[ "$(title "$w")" = 学生登录 ] || fail "examrun began with a box: $(box_text "$w")"
xdotool windowactivate --sync "$w" type --delay 50 li
press "$w" Return
main=$(wait_for '通用选择题练习--答题端') || fail "no practice window (not read only)"
press "$main" space 1 Return 2
w=$(wait_for '提 示|成绩排行榜') || fail "the exercise's end showed nothing"
[ "$(title "$w")" = 成绩排行榜 ] || fail "the exercise ended with a box: $(box_text "$w")"
press "$w" Escape
xdotool windowactivate --sync "$main"
end_program
[ "$(sqlite3 "$data/data/tk.db" "SELECT count(*) FROM list WHERE 姓名 = 'li' AND 完成数量 = 2")" = 1 ] \
    || fail "examrun's result is not in the shared bank"
ls "$data/data/backup/"tk-*.db >/dev/null 2>&1 || fail "no backup of the day in the shared folder"
echo "examrun from its entry as nobody: the exercise's result in C:\\ProgramData\\tiku\\data\\tk.db, the day's backup beside it"

start_program "${target[itemforge]}"
w=$(wait_for '提 示|选择题库') || fail "itemforge showed no window"
[ "$(title "$w")" = 选择题库 ] || fail "itemforge began with a box: $(box_text "$w")"
press "$w" ctrl+a
xdotool windowactivate --sync "$w" type --delay 50 Lab
press "$w" Return
w=$(wait_for '提 示') || fail "no question about the new subject"
grep -qF 'Lab的题库不存在,是否创建!' <<<"$(box_text "$w")" || fail "the new subject's question: $(box_text "$w")"
press "$w" Return
for _ in $(seq 100); do
    [ "$(sqlite3 "$data/data/tk.db" "SELECT count(*) FROM sqlite_master WHERE name = 'Lab'" 2>/dev/null)" = 1 ] && break
    sleep 0.1
done
sleep 1   # the editor opens the new subject
end_program
[ "$(sqlite3 "$data/data/tk.db" "SELECT count(*) FROM sqlite_master WHERE name = 'Lab'")" = 1 ] \
    || fail "itemforge's new subject is not in the shared bank"
echo "itemforge from its entry as nobody: the new subject Lab in the shared bank"
# A shared folder the user may not write (its rights broken): the box names
# it, and moving the program folder is no advice for an installed copy.
chown -R root:root "$data" && chmod -R a-w "$data"
start_program "${target[examrun]}"
w=$(wait_for '提 示|学生登录') || fail "examrun showed no window"
[ "$(title "$w")" = "提 示" ] || fail "examrun said nothing of a shared folder it cannot write"
text=$(box_text "$w")
grep -qF '文件夹“C:\ProgramData\tiku”及其中的文件和文件夹（例如在文件夹的“属性 → 安全”中给 Users 组“修改”的权限）。' \
    <<<"$text" || fail "the box on the shared folder says: $text"
! grep -qF 'Program Files' <<<"$text" || fail "the box sends the administrator to Program Files: $text"
press "$w" Return
w=$(wait_for '学生登录') || fail "no login after the box"
xdotool windowactivate --sync "$w"
end_program
chmod -R u+w "$data" && chown -R nobody:nogroup "$data"
echo "examrun as nobody on a shared folder it cannot write: the box names C:\\ProgramData\\tiku and the right to give"
[ "$(files)" = "$before" ] || fail "the programs wrote into their own folder"
[ -z "$(ls -A "$data/data/running" 2>/dev/null)" ] || fail "a run note left behind: $(ls "$data/data/running")"
chown -R nobody:nogroup "$programs"

# ---- an upgrade keeps the bank and config.ini
kept=$(sums)
as_nobody wine "$setup_w" /S || fail "the upgrade failed"
[ "$(sums)" = "$kept" ] || fail "the upgrade changed the bank or config.ini"
echo "Upgrade over it: the bank and config.ini as they were"

# ---- the uninstall keeps them; a reinstall uses them; /PURGE removes them
uninstall() { # [/PURGE]
    # The uninstaller runs from a copy of itself in the temporary folder
    # and returns at once: wait for every program of the prefix to end.
    as_nobody wine "C:\\Program Files\\tiku\\uninstall.exe" /S "$@" || fail "the uninstall failed"
    as_nobody wineserver -w
}
uninstall
[ ! -e "$programs" ] || fail "the uninstall left $(ls "$programs")"
[ ! -e "$menu/通用选择题练习.lnk" ] && [ ! -e "$menu/通用练习题库.lnk" ] || fail "the Start menu's entries stayed"
! registered || fail "still registered among the installed programs"
[ "$(sums)" = "$kept" ] || fail "the uninstall changed the bank or config.ini"
echo "Uninstall: the programs, the entries and the registration gone; the bank and config.ini kept"
as_nobody wine "$setup_w" /S || fail "the reinstall failed"
[ "$(sums)" = "$kept" ] || fail "the reinstall replaced the bank or config.ini"
uninstall /PURGE
[ ! -e "$data" ] || fail "the uninstall with /PURGE kept $data"
echo "Reinstall: the kept bank used again; uninstall /PURGE: the data folder gone"
echo "The installer under Wine: passed"
