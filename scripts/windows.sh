#!/usr/bin/env bash
# The Windows build, cross-compiled here with Debian's MinGW-w64 and tested
# under Wine.
#
#   scripts/windows.sh          build and lay out build-win/tiku-windows/ (and its .zip),
#                               and the installer build-win/tiku-setup-<version>.exe
#   scripts/windows.sh --test   the same, then check the programs' resources, run the
#                               Windows test suites and the installer's round trip under Wine
#
# Qt (qtbase 6.4.2, the version of the Linux build), SQLite (3.40.1), libzip
# (1.7.3) and Expat (2.5.0) are built from Debian's source packages into a
# cache outside the repository,
# once; later runs reuse them. Set TK_WIN_CACHE to move the cache (default
# /var/cache/tiku-win), TK_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) for the number
# of parallel jobs (default: the number of cores). Run as root on Debian 12.
#
# When the system's apt has no source entries, the script adds one, in
# /etc/apt/sources.list.d/tiku-src.sources, and says so; remove that file to
# undo it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
test_after=0
[ "${1:-}" = "--test" ] && test_after=1

scripts/deps.sh windows
scripts/deps.sh build            # the host's Qt tools (moc, rcc, uic) of the same version

cache=${TK_WIN_CACHE:-/var/cache/tiku-win}
jobs=${TK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake
mkdir -p "$cache/src"

# Source packages come from the mirror the system installs from.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1 \
        || [ -z "$(apt-get source --print-uris qt6-base 2>/dev/null | grep orig)" ]; then
    uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null \
           || true)
    echo "apt has no source entries: adding /etc/apt/sources.list.d/tiku-src.sources" \
         "(deb-src ${uris:-http://deb.debian.org/debian} bookworm bookworm-updates main; remove the file to undo)"
    cat > /etc/apt/sources.list.d/tiku-src.sources <<SRC
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
fi

# ----------------------------------------------------------------------- Qt
qt=$cache/qt-6.4.2
if [ ! -f "$qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
    echo "Building Qt 6.4.2 for Windows once into $qt with $jobs jobs"
    qt_start=$SECONDS
    (cd "$cache/src" && [ -f qt6-base_6.4.2+dfsg.orig.tar.xz ] || apt-get source --download-only qt6-base=6.4.2+dfsg-10)
    (cd "$cache/src" && [ -d qtbase-everywhere-src-6.4.2 ] || tar xf qt6-base_6.4.2+dfsg.orig.tar.xz)
    # Debian's source leaves out the tablet header of Qt's Windows platform;
    # Wine's own (Debian's libwine-dev, LGPL) declares the same interface,
    # with a few names of Wine's that a short wrapper defines.
    wintab=$cache/src/qtbase-everywhere-src-6.4.2/src/3rdparty/wintab
    if [ ! -f "$wintab/wintab.h" ]; then
        rm -rf "$cache/src/libwine-dev" && mkdir -p "$cache/src/libwine-dev" "$wintab"
        (cd "$cache/src/libwine-dev" && apt-get download -qq libwine-dev && dpkg -x libwine-dev_*.deb x)
        cp "$cache/src/libwine-dev/x/usr/include/wine/wine/windows/wintab.h" "$wintab/wine-wintab.h"
        cp "$cache/src/libwine-dev/x/usr/include/wine/wine/windows/pktdef.h" "$wintab/"
        cat > "$wintab/wintab.h" <<'WINTAB'
/* Wine's wintab.h with the Wine macros it uses and the calling-convention
   name of the original header. */
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#include "wine-wintab.h"
#ifndef API
# define API WINAPI
#endif
WINTAB
    fi
    rm -rf "$cache/build-qt"
    # Qt keeps the toolchain's path for the programs built on it: a copy in
    # the cache, so that the cache does not depend on where this clone is.
    cp "$toolchain" "$cache/toolchain-mingw-w64.cmake"
    # Only what the programs and their tests use: Core, Gui, Widgets, Test,
    # the Windows and offscreen platforms; Qt's own copies of zlib, libpng,
    # libjpeg, pcre2, HarfBuzz, FreeType and double-conversion.
    cmake -G Ninja -S "$cache/src/qtbase-everywhere-src-6.4.2" -B "$cache/build-qt" \
        -DCMAKE_TOOLCHAIN_FILE="$cache/toolchain-mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_doubleconversion=OFF
    cmake --build "$cache/build-qt" --parallel "$jobs"
    cmake --install "$cache/build-qt"
    echo "Qt built in $(( (SECONDS - qt_start) / 60 )) min $(( (SECONDS - qt_start) % 60 )) s" \
         "with $jobs jobs on $(nproc) cores"
fi

# Qt's Chinese texts (file dialogs, standard buttons) from Debian's package,
# where the cross-built Qt looks for them: the tests use them from there.
mkdir -p "$qt/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$qt/translations/"

# ------------------------------------------------------------------- SQLite
sqlite=$cache/sqlite-3.40.1
if [ ! -f "$sqlite/sqlite3.c" ]; then
    (cd "$cache/src" && [ -f sqlite3_3.40.1.orig.tar.xz ] || apt-get source --download-only sqlite3=3.40.1-2+deb12u2)
    (cd "$cache/src" && [ -d sqlite3-3.40.1 ] || tar xf sqlite3_3.40.1.orig.tar.xz)
    # The single-file form of the engine, made from the source tree.
    rm -rf "$sqlite.tmp" && mkdir -p "$sqlite.tmp"
    (cd "$sqlite.tmp" && "$cache/src/sqlite3-3.40.1/configure" >/dev/null && make sqlite3.c >/dev/null)
    mkdir -p "$sqlite" && cp "$sqlite.tmp/sqlite3.c" "$sqlite.tmp/sqlite3.h" "$sqlite/" && rm -rf "$sqlite.tmp"
fi

# ------------------------------------------------------------------- libzip
# The zip container of workbooks, a static library with zlib alone (Debian's
# MinGW zlib, linked in): no bzip2, lzma or encryption libraries, which
# workbooks do not use. Debian's patches are applied in their order.
libzip=$cache/libzip-1.7.3
if [ ! -f "$libzip/lib/cmake/libzip/libzip-config.cmake" ]; then
    (cd "$cache/src" && [ -f libzip_1.7.3.orig.tar.xz ] || apt-get source --download-only libzip=1.7.3-1)
    rm -rf "$cache/src/libzip-1.7.3" "$cache/src/libzip-debian" "$cache/build-libzip"
    (cd "$cache/src" && tar xf libzip_1.7.3.orig.tar.xz \
        && mkdir libzip-debian && tar xf libzip_1.7.3-1.debian.tar.xz -C libzip-debian)
    (cd "$cache/src/libzip-1.7.3" && while read -r p; do
        [ -n "$p" ] && patch -p1 -s < "../libzip-debian/debian/patches/$p"
    done < ../libzip-debian/debian/patches/series)
    cmake -G Ninja -S "$cache/src/libzip-1.7.3" -B "$cache/build-libzip" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$libzip" \
        -DBUILD_SHARED_LIBS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" >/dev/null
    cmake --build "$cache/build-libzip" --parallel "$jobs"
    cmake --install "$cache/build-libzip" >/dev/null
fi

# -------------------------------------------------------------------- Expat
# The XML parser of workbooks and OpenDocument files, a static library, with
# Debian's patches in their order. Debian builds it with its own configure
# script, which defines XML_DTD as 1; its patches test that value, so the
# CMake build's configuration header says it the same way.
expat=$cache/expat-2.5.0
if [ ! -f "$expat/lib/libexpat.a" ]; then
    (cd "$cache/src" && [ -f expat_2.5.0.orig.tar.gz ] || apt-get source --download-only expat=2.5.0-1+deb12u2)
    rm -rf "$cache/src/libexpat-R_2_5_0" "$cache/src/expat-debian" "$cache/build-expat"
    (cd "$cache/src" && tar xf expat_2.5.0.orig.tar.gz \
        && mkdir expat-debian && tar xf expat_2.5.0-1+deb12u2.debian.tar.xz -C expat-debian)
    (cd "$cache/src/libexpat-R_2_5_0" && while read -r p; do
        [ -n "$p" ] && patch -p1 -s < "../expat-debian/debian/patches/$p"
    done < ../expat-debian/debian/patches/series)
    cmake -G Ninja -S "$cache/src/libexpat-R_2_5_0/expat" -B "$cache/build-expat" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$expat" \
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$cache/build-expat/expat_config.h"
    cmake --build "$cache/build-expat" --parallel "$jobs"
    cmake --install "$cache/build-expat" >/dev/null
fi

# ------------------------------------------------------------- the programs
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko prompts
mingw_dlls=("$(dirname "$($triple-g++-posix -print-libgcc-file-name)")" "/usr/$triple/lib")
# Wine finds the DLLs of Qt and of the compiler's runtime on this path while
# the build runs its tools and the tests.
export WINEPATH="$(winepath -w "$qt/bin" 2>/dev/null);$(for d in "${mingw_dlls[@]}"; do printf '%s;' "$(winepath -w "$d" 2>/dev/null)"; done)"

# Qt's own toolchain file for programs built on it: the compiler's toolchain
# above, Qt's folder, and the host's Qt tools.
cmake -G Ninja -S . -B build-win -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DTK_SQLITE_AMALGAMATION="$sqlite" \
    -Dlibzip_DIR="$libzip/lib/cmake/libzip" \
    -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
    -DEXPAT_INCLUDE_DIR="$expat/include" -DEXPAT_LIBRARY="$expat/lib/libexpat.a" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine
cmake --build build-win --parallel "$jobs"

# ------------------------------------------------- the folder ready to zip
dist=build-win/tiku-windows
rm -rf "$dist" && mkdir -p "$dist/data" "$dist/wav" "$dist/translations"
cp build-win/bin/examrun.exe build-win/bin/itemforge.exe build-win/bin/mkbank.exe \
   build-win/bin/examrun_sound.dll "$dist/"
cp resources/wav/ok.wav resources/wav/error.wav "$dist/wav/"
cp build-win/bin/data/tk.db "$dist/data/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dist/translations/"
mkdir -p "$dist/plugins/platforms" "$dist/plugins/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/plugins/styles/"
printf '[Paths]\nPrefix=.\n' > "$dist/qt.conf"

# Every DLL the executables and plugins import, found in Qt's folder or the
# compiler's runtime and copied beside the programs (what windeployqt does);
# a DLL found in neither is the system's.
declare -A seen=()
deploy() {
    local dll
    for dll in $($triple-objdump -p "$1" | awk '/DLL Name:/ {print $3}'); do
        [ -n "${seen[${dll,,}]:-}" ] && continue
        seen[${dll,,}]=1
        for d in "$qt/bin" "${mingw_dlls[@]}"; do
            if [ -f "$d/$dll" ]; then
                cp "$d/$dll" "$dist/"
                deploy "$d/$dll"
                break
            fi
        done
    done
}
for f in "$dist"/*.exe "$dist"/*.dll "$dist"/plugins/*/*.dll; do deploy "$f"; done
$triple-strip "$dist"/*.exe "$dist"/*.dll "$dist"/plugins/*/*.dll
# The licences of Qt, SQLite, libzip, Expat, zlib and the compiler's runtime,
# and where their sources are (licenses/README.txt).
scripts/winlicences.sh "$dist" "$cache"

rm -f build-win/tiku-windows.zip
(cd build-win && zip -qr tiku-windows.zip tiku-windows)
echo "Windows folder: $root/$dist ($(du -sh "$dist" | cut -f1)); zipped: $(du -h build-win/tiku-windows.zip | cut -f1)"

# ---------------------------------------------------------- the installer
# Debian's NSIS, its 64-bit stub: packaging/windows/installer.nsi.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
IFS=. read -r v1 v2 v3 _ <<<"$version"
copyright=$(sed -n 's/^Copyright: *//p' packaging/debian/copyright | head -n1)
company=$(sed -n 's/^set(TK_MAINTAINER_NAME "\(.*\)")$/\1/p' cmake/Identity.cmake)
setup=build-win/tiku-setup-$version.exe
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$v1.${v2:-0}.${v3:-0}.0" \
    -DDIST="$root/$dist" -DICON="$root/build-win/examrun/resources/examrun.ico" \
    -DCONFIG="$root/packaging/debian/config.ini" -DOUTFILE="$root/$setup" \
    -DCOMPANY="$company" -DCOPYRIGHT="Copyright © $copyright" packaging/windows/installer.nsi
echo "Windows installer: $root/$setup ($(du -h "$setup" | cut -f1))"

if [ "$test_after" = 1 ]; then
    # What Windows reads from the programs: icon, version information, manifest.
    scripts/winresources.py "$dist/examrun.exe" 通用选择题练习 通用选择题练习--答题端 "$version"
    scripts/winresources.py "$dist/itemforge.exe" 通用练习题库 通用选择题练习--出题端 "$version"
    scripts/winresources.py "$dist/mkbank.exe" 通用练习题库 建立或恢复题库文件 "$version" --console

    # The test suites under Wine on a Chinese Windows: the ANSI code page is
    # 936 (Wine takes it from LC_ALL). They run on Qt's Windows platform, the
    # one the programs ship with, drawing into a virtual display; Qt's
    # offscreen platform on Windows has no font database of its own, so text
    # measured there is not text as users see it. The exchange window's suite
    # runs offscreen: on the Windows platform the file dialogs are the
    # system's own, which a test cannot fill in. (Wine hands QT_* variables
    # to Windows programs only with a WINE prefix.)
    # Xvfb picks a free display itself and writes its number once it
    # accepts connections; no number means it did not start.
    displayfd=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
    xvfb=$!
    wm=
    trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$displayfd"; wineserver -k 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [ -s "$displayfd" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$displayfd" ]; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    display=:$(head -n1 "$displayfd")
    echo "Test display $display (Xvfb $xvfb)"
    DISPLAY=$display openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1 # openbox takes the screen
    status=0
    # (The locale, zh_CN.UTF-8, comes with the tests: cmake/TestEnvironment.cmake.)
    DISPLAY=$display \
        ctest --test-dir build-win --output-on-failure -j"$jobs" -E '^tst_exchange_window$' || status=1
    WINEQT_QPA_PLATFORM=offscreen \
        ctest --test-dir build-win --output-on-failure -R '^tst_exchange_window$' || status=1
    DISPLAY=$display scripts/winereadonly.sh "$dist" "$cache/wine-nobody" build-win/tests || status=1
    DISPLAY=$display scripts/wineinstall.sh "$setup" "$cache/wine-nobody-setup" || status=1
    kill $wm $xvfb 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ "$status" = 0 ]

    # An exchange file carried between Windows (code page 936) and Linux
    # (GB18030), both ways, through each build's own import and export: the
    # bytes stay the same, since every character of the sample and of the
    # demo subject is in GBK, where both encodings agree.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --parallel "$jobs" --target mkbank exchangetool
    w=$(mktemp -d "${TMPDIR:-/tmp}/题库 交换.XXXXXX")   # a Chinese name with a blank
    trap 'rm -rf "$w"; wineserver -k 2>/dev/null || true' EXIT
    lin_bank() { build/bin/mkbank "$@" >/dev/null; }
    lin() { build/tests/exchangetool "$@" >/dev/null; }
    # The Windows programs get Windows paths (Z: is the root of this system).
    win_bank() { LC_ALL=zh_CN.UTF-8 wine build-win/bin/mkbank.exe "${@:1:$#-1}" "$(winepath -w "${@: -1}")" >/dev/null; }
    win() { LC_ALL=zh_CN.UTF-8 wine build-win/tests/exchangetool.exe "$1" "$(winepath -w "$2")" "$3" "$(winepath -w "$4")" >/dev/null; }

    # A sample of GBK texts: Linux, then Windows, then Linux again.
    lin_bank "$w/l1/data/tk.db"; lin_bank "$w/l2/data/tk.db"; win_bank "$w/w1/data/tk.db"
    lin import "$w/l1" 样例 tests/integration/data/gbk-sample.txt
    lin export "$w/l1" 样例 "$w/sample-linux.txt"
    win import "$w/w1" 样例 "$w/sample-linux.txt"
    win export "$w/w1" 样例 "$w/sample-windows.txt"
    lin import "$w/l2" 样例 "$w/sample-windows.txt"
    lin export "$w/l2" 样例 "$w/sample-linux-again.txt"
    cmp "$w/sample-linux.txt" "$w/sample-windows.txt"
    cmp "$w/sample-windows.txt" "$w/sample-linux-again.txt"
    # The demo subject: Windows, then Linux, then Windows again.
    win_bank --demo "$w/w2/data/tk.db"; lin_bank "$w/l3/data/tk.db"; win_bank "$w/w3/data/tk.db"
    win export "$w/w2" 计算机基础 "$w/demo-windows.txt"
    lin import "$w/l3" 计算机基础 "$w/demo-windows.txt"
    lin export "$w/l3" 计算机基础 "$w/demo-linux.txt"
    win import "$w/w3" 计算机基础 "$w/demo-linux.txt"
    win export "$w/w3" 计算机基础 "$w/demo-windows-again.txt"
    cmp "$w/demo-windows.txt" "$w/demo-linux.txt"
    cmp "$w/demo-linux.txt" "$w/demo-windows-again.txt"
    echo "Exchange files: the same bytes from Windows (code page 936) and Linux, both ways"
fi
