#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
# Usage: scripts/deps.sh [build|test|run|bench|package|screenshots|windows]   (run as root)
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
    libicu-dev libsqlite3-dev
    libzip-dev zlib1g-dev libexpat1-dev
    libpq-dev
    fonts-wqy-microhei qt6-translations-l10n librsvg2-bin
)
case "${1:-build}" in
    test) packages+=(clang libclang-rt-14-dev sqlite3 dpkg-dev desktop-file-utils appstream xvfb xdotool openbox
                     postgresql) ;;  # the throw-away server of the class server's tests
    package) packages+=(dpkg-dev lintian desktop-file-utils appstream debootstrap) ;;
    screenshots) packages+=(xvfb xauth openbox xdotool imagemagick sqlite3 dbus-daemon at-spi2-core python3-pyatspi) ;;
    run)  packages+=(xvfb xauth) ;;
    bench) packages+=(sqlite3 xvfb xauth libxcb1-dev libxcb-damage0-dev) ;;
    # The Windows cross-build: MinGW-w64, the sources of Qt, SQLite, libzip
    # and Expat, Wine.
    windows) packages+=(mingw-w64 libz-mingw-w64-dev wine wine64 xvfb xauth openbox xdotool imagemagick
                        dpkg-dev tcl ninja-build xz-utils zip sqlite3 locales) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes the Windows locale and the code page of file names from the
# locale of its environment: the Windows tests run in zh_CN.UTF-8.
if [ "${1:-}" = windows ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
