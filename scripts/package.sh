#!/usr/bin/env bash
# Builds the Debian package build/package/kliche_<version>_amd64.deb from the release build
# (the "release" preset, build/release), the very build the tests run on: it installs into
# /usr and compiles and links with the flags Debian's own packages get from
# dpkg-buildflags, hardening included (KLICHE_DEBIAN_BUILDFLAGS). CPack's DEB generator
# then asks dpkg-shlibdeps for the run-time dependencies.
# Install it with: sudo apt install ./build/package/kliche_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release

out="$root/build/package"
rm -rf "$out"
(cd build/release && cpack -B "$out")
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
