#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
# Usage: scripts/deps.sh [build|test|run|bench|package|screenshots|windows|fresh]   (run as root)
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
    # The package's test runs cpack, whose DEB generator needs file and
    # dpkg-shlibdeps; postgresql is the throw-away server of the class
    # server's tests (openssl makes the certificate of the one that follows
    # the class-server page); Xvfb, xdotool and openbox drive the real programs;
    # strace records the system calls whose order tst_durability checks.
    test) packages+=(clang libclang-rt-14-dev sqlite3 dpkg-dev file desktop-file-utils appstream
                     xvfb xdotool openbox postgresql openssl strace) ;;
    package) packages+=(dpkg-dev file lintian desktop-file-utils appstream debootstrap) ;;
    screenshots) packages+=(xvfb xauth openbox xdotool imagemagick sqlite3 dbus-daemon at-spi2-core python3-pyatspi) ;;
    run)  packages+=(xvfb xauth) ;;
    bench) packages+=(sqlite3 xvfb xauth libxcb1-dev libxcb-damage0-dev valgrind gnuplot-nox) ;;
    # scripts/fresh.sh: the minimal system, the clone, the display handed in.
    fresh) packages+=(debootstrap git xvfb xdotool x11-utils imagemagick) ;;
    # The Windows cross-build: MinGW-w64, the sources of Qt, SQLite, libzip
    # and Expat, Wine.
    windows) packages+=(mingw-w64 libz-mingw-w64-dev wine wine64 xvfb xauth openbox xdotool xclip imagemagick
                        librsvg2-bin icoutils nsis
                        dpkg-dev tcl ninja-build xz-utils zip sqlite3 locales) ;;
esac

# apt-get, waiting while another apt (an unattended upgrade, a second
# script) holds one of its locks, up to TK_APT_LOCK_TIMEOUT seconds (default
# 600), instead of failing at once. apt waits for dpkg's lock itself
# (DPkg::Lock::Timeout); the locks of the package lists and of the download
# folder it does not wait for: a run refused for one of them is tried again.
# The lock files are named by path, which apt's translated messages keep.
apt_get() { # ARGUMENTS...
    local timeout=${TK_APT_LOCK_TIMEOUT:-600}
    local deadline=$((SECONDS + timeout)) err status said=false
    err=$(mktemp)
    while :; do
        status=0
        apt-get -o DPkg::Lock::Timeout="$timeout" "$@" 2>"$err" || status=$?
        if [ "$status" != 0 ] && ((SECONDS < deadline)) \
                && grep -q -E '/var/lib/apt/lists/lock|/var/cache/apt/archives/lock|/var/lib/dpkg/lock' "$err"; then
            $said || echo "Another apt holds its lock: waiting (up to ${timeout} s)" >&2
            said=true
            sleep 2
            continue
        fi
        cat "$err" >&2
        rm -f "$err"
        return "$status"
    done
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes the Windows locale and the code page of file names from the
# locale of its environment: the Windows tests run in zh_CN.UTF-8.
if [ "${1:-}" = windows ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
