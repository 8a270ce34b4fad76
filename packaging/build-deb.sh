#!/bin/sh
# Builds the Debian package q-vox from a clean build folder (default
# build-deb/) with Debian's own hardening flags, and checks it with lintian.
# The package ends up in that folder; lintian's errors fail the script, its
# warnings and notes are printed (see docs/admins.md, "Installing").
#
#   packaging/build-deb.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$root/build-deb}

missing=""
for package in dpkg-dev lintian cmake g++ qt6-base-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || missing="$missing $package"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing:$missing"
    $sudo apt-get update -q
    # shellcheck disable=SC2086  # one word per package
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

# The flags Debian builds its own packages with, with every hardening
# feature (fortified functions, read-only relocations bound at start);
# CMake takes no CPPFLAGS of its own. Given on the command line, they replace
# what an earlier run left in the cache.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target qvox_install_parts
rm -f "$out"/q-vox_*.deb
(cd "$out" && umask 022 && cpack -G DEB)
deb=$(ls "$out"/q-vox_*.deb)

echo
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo
echo "== lintian"
status=0
lintian --info --display-info --pedantic --fail-on error "$deb" || status=$?
if [ "$status" -ne 0 ]; then
    echo "lintian reports errors: $deb is not fit to ship" >&2
    exit "$status"
fi
echo "lintian: no errors"
