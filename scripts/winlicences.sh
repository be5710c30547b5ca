#!/usr/bin/env bash
# The licences of what the Windows folder ships besides our own programs,
# and where its sources are: written into FOLDER/licenses/ by
# scripts/windows.sh, from the sources it built them from (in the cache) and
# from the Debian packages of the compiler's runtime.
#
#   scripts/winlicences.sh FOLDER CACHE
#
# licenses/README.txt (UTF-8, CR LF, for Notepad) names each part, its
# licence, the Debian source package and version it was built from and where
# to get that source; beside it each part's own licence texts and Debian's
# copyright file of its source package, which lists every file's authors and
# licence (for Qt also the libraries Qt carries: zlib, libpng, libjpeg,
# PCRE2, HarfBuzz, FreeType, double-conversion, md4c and smaller ones).
set -euo pipefail
dist=$1
cache=$2
src=$cache/src
out=$dist/licenses
rm -rf "$out" && mkdir -p "$out"/{qt/3rdparty,sqlite,libzip,expat,zlib,mingw-runtime}

# Debian's copyright file from a source package's debian.tar.xz.
debian_copyright() { tar xOf "$1" debian/copyright > "$2"; }
source_version() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }

qtsrc=$src/qtbase-everywhere-src-6.4.2
cp "$qtsrc/LICENSES/LGPL-3.0-only.txt" "$qtsrc/LICENSES/GPL-3.0-only.txt" "$out/qt/"
debian_copyright "$src/qt6-base_6.4.2+dfsg-10.debian.tar.xz" "$out/qt/debian-copyright.txt"
for d in zlib libpng libjpeg pcre2 harfbuzz-ng freetype double-conversion md4c easing icc pixman \
         tinycbor rfc6234 sha3 blake2; do
    find "$qtsrc/src/3rdparty/$d" -maxdepth 3 -type f \
        \( -iname 'LICEN*' -o -iname 'COPYING*' -o -name FTL.TXT -o -name README.ijg \) -print0 |
        while IFS= read -r -d '' f; do cp "$f" "$out/qt/3rdparty/$d-$(basename "$f")"; done
done
debian_copyright "$src/sqlite3_3.40.1-2+deb12u2.debian.tar.xz" "$out/sqlite/debian-copyright.txt"
cp "$src/libzip-1.7.3/LICENSE" "$out/libzip/LICENSE.txt"
cp "$src/libzip-debian/debian/copyright" "$out/libzip/debian-copyright.txt"
cp "$src/libexpat-R_2_5_0/expat/COPYING" "$out/expat/COPYING.txt"
cp "$src/expat-debian/debian/copyright" "$out/expat/debian-copyright.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/zlib/debian-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$out/mingw-runtime/gcc-debian-copyright.txt"
cp /usr/share/common-licenses/GPL-3 "$out/mingw-runtime/GPL-3.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$out/mingw-runtime/mingw-w64-debian-copyright.txt"

read -r gcc_src gcc_version <<<"$(source_version gcc-mingw-w64-x86-64-posix-runtime)"
read -r mingw_src mingw_version <<<"$(source_version mingw-w64-x86-64-dev)"
read -r zlib_src zlib_version <<<"$(source_version libz-mingw-w64-dev)"
gcc_upstream=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix-runtime | sed 's/-.*//')
wine_version=$(ls "$src"/libwine-dev/libwine-dev_*_amd64.deb | sed 's/.*libwine-dev_\(.*\)_amd64.deb/\1/')
pool() { printf 'https://snapshot.debian.org/package/%s/%s/' "$1" "$2"; }

{
    printf '\xef\xbb\xbf'
    cat <<TEXT
通用选择题练习 / 通用练习题库 — 随附组件的许可与源代码
===============================================

本文件夹中的程序（examrun.exe、itemforge.exe、mkbank.exe、examrun_sound.dll）
是本项目自己的作品。与它们一起发布的下列组件各有自己的许可，许可全文在本文件夹
的子文件夹中；每个组件都由 Debian 12 (bookworm) 的源代码包编译而来，源代码可从
下面的地址下载（或在 Debian 12 上用 apt-get source 包名=版本）。编译的方法
（配置选项、补丁的顺序）见本项目的 scripts/windows.sh。未使用 ICU。

The programs of this folder are this project's own work. The parts shipped
with them below come under their own licences, whose texts are in the
sub-folders here; each was built from a Debian 12 (bookworm) source package,
to be had at the address given (or with apt-get source PACKAGE=VERSION on
Debian 12). How they were built (options, the order of the patches):
scripts/windows.sh of this project. ICU is not used.

Qt 6.4.2 (qtbase): Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, plugins\\, translations\\
  License: LGPL-3.0-only (qt\\LGPL-3.0-only.txt, with qt\\GPL-3.0-only.txt);
  the libraries Qt carries inside it: qt\\3rdparty\\ and qt\\debian-copyright.txt.
  Portions of this software are copyright © The FreeType Project
  (www.freetype.org). All rights reserved.
  This software is based in part on the work of the Independent JPEG Group.
  Debian source package: qt6-base 6.4.2+dfsg-10
  $(pool qt6-base 6.4.2+dfsg-10)
  The tablet interface's header of Qt's Windows platform, which Debian's
  source leaves out, is Wine's (wintab.h, pktdef.h; LGPL-2.1-or-later), from
  Debian's libwine-dev $wine_version, source package wine: $(pool wine "$wine_version")

SQLite 3.40.1: built into the programs
  License: public domain (sqlite\\debian-copyright.txt)
  Debian source package: sqlite3 3.40.1-2+deb12u2
  $(pool sqlite3 3.40.1-2+deb12u2)

libzip 1.7.3: built into the programs
  License: BSD-3-Clause (libzip\\LICENSE.txt, libzip\\debian-copyright.txt)
  Debian source package: libzip 1.7.3-1
  $(pool libzip 1.7.3-1)

Expat 2.5.0: built into the programs
  License: MIT (expat\\COPYING.txt, expat\\debian-copyright.txt)
  Debian source package: expat 2.5.0-1+deb12u2
  $(pool expat 2.5.0-1+deb12u2)

zlib: built into the programs (with libzip)
  License: Zlib (zlib\\debian-copyright.txt)
  Debian source package: $zlib_src $zlib_version
  $(pool "$zlib_src" "$zlib_version")

The compiler's runtime (GCC $gcc_upstream, MinGW-w64): libgcc_s_seh-1.dll, libstdc++-6.dll
  License: GPL-3.0-or-later with the GCC Runtime Library Exception 3.1
  (mingw-runtime\\GPL-3.txt; the exception's text in mingw-runtime\\gcc-debian-copyright.txt)
  Debian source package: $gcc_src $gcc_version
  $(pool "$gcc_src" "$gcc_version")

MinGW-w64's POSIX threads (winpthreads): libwinpthread-1.dll
  License: MIT and BSD-3-Clause (mingw-runtime\\mingw-w64-debian-copyright.txt)
  Debian source package: $mingw_src $mingw_version
  $(pool "$mingw_src" "$mingw_version")
TEXT
} | sed 's/$/\r/' > "$out/README.txt"

# Every DLL of the folder is named in the README: a new one must bring its licence.
for dll in "$dist"/*.dll; do
    name=$(basename "$dll")
    [ "$name" = examrun_sound.dll ] && continue
    grep -qF "$name" "$out/README.txt" || { echo "winlicences: $name has no licence in licenses/README.txt" >&2; exit 1; }
done
