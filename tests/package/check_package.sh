#!/bin/bash
# Makes the Debian package from a finished build and checks what it holds.
#
#   check_package.sh CPACK CPackConfig.cmake
#
# Every check runs and reports; the exit status is 1 when any failed.
set -uo pipefail
cpack=$1 config=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- the package, as cpack makes it from this build
if ! "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack made ${#debs[@]} packages: ${debs[*]}"
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- control fields
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tiku ] && pass "Package: tiku" || fail "Package: $(field Package)"
[ "$(field Section)" = education ] && pass "Section: education" || fail "Section: $(field Section)"
depends=$(field Depends)
for wanted in 'fonts-wqy-microhei | fonts-noto-cjk' qt6-translations-l10n \
              libqt6widgets6 libqt6multimedia6 libqt6core6 libsqlite3-0 libicu72 libc6 libzip4; do
    case ", $depends," in
        *", $wanted"[\ ,]*) pass "Depends on $wanted" ;;
        *) fail "Depends lacks $wanted: $depends" ;;
    esac
done

# --- maintainer scripts
mkdir "$work/control"
dpkg-deb --control "$deb" "$work/control"
controls=$(cd "$work/control" && ls | sort | tr '\n' ' ')
[ "$controls" = "control md5sums postinst postrm " ] && pass "control files: $controls" \
    || fail "control files: $controls"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] && sh -n "$work/control/$script" \
        && pass "$script executable, valid sh" || fail "$script not executable or not valid sh"
done

# --- the file list: mode, owner, path and link target of every entry
dpkg-deb --contents "$deb" \
    | awk '{ line = $1 " " $2 " " $6; for (i = 7; i <= NF; i++) line = line " " $i; print line }' \
    | LC_ALL=C sort >"$work/files.txt"
if diff -u "$here/expected-files.txt" "$work/files.txt" >"$work/files.diff"; then
    pass "file list ($(wc -l <"$work/files.txt") entries) as expected"
else
    fail "file list differs from expected-files.txt (- expected, + packaged):"
    tail -n +3 "$work/files.diff" | grep '^[-+]'
fi

# --- unpacked: menu entries and AppStream metadata validate
root=$work/root
dpkg-deb --extract "$deb" "$root"
for desktop in "$root"/usr/share/applications/*.desktop; do
    if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
        pass "desktop-file-validate $(basename "$desktop")"
    else
        fail "desktop-file-validate $(basename "$desktop"): $out"
    fi
done
for metainfo in "$root"/usr/share/metainfo/*.xml; do
    if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then
        pass "appstreamcli validate $(basename "$metainfo")"
    else
        fail "appstreamcli validate $(basename "$metainfo"): $out"
    fi
done
for link in examrun itemforge mkbank; do
    target=$(readlink "$root/usr/bin/$link")
    [ "$target" = "/opt/tiku/$link" ] && pass "/usr/bin/$link -> $target" \
        || fail "/usr/bin/$link -> $target"
done

# --- what the programs load at start: libzip (and OpenSSL behind it) only
# when a workbook or a Word file is read or written, libpq only in the class
# server's module; neither program names them
for program in examrun itemforge; do
    needed=$(LC_ALL=C readelf -d "$root/opt/tiku/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
    case " $needed" in
        *" libzip."*|*" libcrypto."*|*" libpq."*) fail "$program loads at start: $needed" ;;
        *) pass "$program loads neither libzip, libcrypto nor libpq at start" ;;
    esac
done

# --- mkbank runs from the package and offers the class server's commands
if out=$("$root/opt/tiku/mkbank" 2>&1); [ $? -eq 2 ] && grep -q -F -- "--make-logins N" <<<"$out"; then
    pass "mkbank runs and offers --setup and --make-logins"
else
    fail "mkbank: $out"
fi

# --- both programs from the unpacked folder, on a bank made from the shipped
# template: in place of the links into /var/lib/tiku, a data folder and a
# settings file of its own.
app=$root/opt/tiku
rm "$app/data" "$app/config.ini"
mkdir "$app/data"
cp "$app/template/tk.db" "$app/data/tk.db"
cp "$app/template/config.ini" "$app/config.ini"
mkdir "$work/bin" "$work/elsewhere"
for program in examrun itemforge; do
    ln -s "$app/$program" "$work/bin/$program"
done

first_window() { # TITLE PROGRAM-PATH HOW
    local out
    out=$(cd "$work/elsewhere" && "$here/firstwindow.sh" "$1" 30 "$2")
    local status=$?
    if [ $status -eq 0 ] && grep -q -x -F "open: $app/data/tk.db" <<<"$out"; then
        pass "$3 shows \"$1\" with $app/data/tk.db open"
    else
        fail "$3: $out"
    fi
}
first_window 学生登录 "$app/examrun" "examrun"
first_window 选择题库 "$app/itemforge" "itemforge"
first_window 学生登录 "$work/bin/examrun" "examrun through a link"
first_window 选择题库 "$work/bin/itemforge" "itemforge through a link"
leftovers=$(find "$work/bin" "$work/elsewhere" -mindepth 1 ! -name examrun ! -name itemforge)
[ -z "$leftovers" ] && pass "nothing made beside the links or in the working folder" \
    || fail "files made outside the program folder: $leftovers"

echo "$failures check(s) failed"
exit $((failures > 0))
