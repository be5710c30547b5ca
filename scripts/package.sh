#!/usr/bin/env bash
# Builds the Debian package and checks it.
#
#   scripts/package.sh          Release build in build-package/ with Debian's
#                               hardening flags, the .deb made by CPack's DEB
#                               generator (build-package/tiku_*.deb), then
#                               lintian on it: fails on any error.
#   scripts/package.sh --check  the same, then installs the package into a
#                               fresh minimal Debian 12 (a debootstrap chroot
#                               made once and cached in /var/cache/tiku-check)
#                               and uses it there as two ordinary users; prints
#                               a summary. Not part of the test command.
#
# Run as root: packages the build needs are installed when missing, and the
# check mounts /proc and /dev into the chroot.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
    --check) check=true ;;
    "") ;;
    *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

scripts/deps.sh package
for tool in lintian dpkg-shlibdeps rsvg-convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool: scripts/deps.sh package installs it" >&2; exit 1; }
done

# Debian's build flags (hardening included), as a Debian build would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Only what the package holds is built: the programs, mkbank for the
# template banks, the icons and pages. CMAKE_SKIP_INSTALL_ALL_DEPENDENCY keeps
# cpack from building the test suite as well.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build build-package -j"$(nproc)" --target examrun itemforge mkbank tk_package_files
rm -f build-package/tiku_*.deb
(cd build-package && cpack)
deb=$(ls build-package/tiku_*.deb)
echo "== package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends

# The verdict: any error fails. Then the tags overridden in
# packaging/debian/lintian-overrides, each with its reason there.
echo "== lintian"
lintian --allow-root --fail-on error --info --display-info --pedantic "$deb" | tee build-package/lintian.txt
echo "lintian: no error; $(grep -c '^[WIP]:' build-package/lintian.txt || true) warning, info or pedantic tags"
lintian --allow-root --show-overrides "$deb" | grep '^O:' || true

if $check; then
    exec bash tests/package/chroot_check.sh "$PWD/$deb"
fi
