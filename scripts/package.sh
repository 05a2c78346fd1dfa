#!/usr/bin/env bash
# Builds the Debian package build/package/kliche_<version>_amd64.deb: a release build
# (the "package" preset: the release preset without the tests, installing into /usr)
# with the compiler and linker flags Debian's own packages get from dpkg-buildflags,
# hardening included, then CPack's DEB generator, which asks dpkg-shlibdeps for the
# run-time dependencies. Install it with: sudo apt install ./build/package/kliche_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS CFLAGS LDFLAGS
# CMake takes these flags only when a build tree is first configured.
cmake --preset package --fresh >/dev/null
cmake --build --preset package

out="$root/build/package"
rm -rf "$out"
(cd build/package-build && cpack -B "$out")
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
