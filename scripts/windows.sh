#!/usr/bin/env bash
# Kliche for Windows, built on Debian: the libraries it links cross-built for 64-bit
# Windows with Debian's mingw-w64 compiler from Debian's own source packages, kept in a
# cache folder outside the repository so that only the first run pays for them; Kliche
# itself cross-built, tested under Wine, and packed into a per-user installer.
#
# Usage: scripts/windows.sh [step...]
#
#   deps       install the Debian packages the cross-build needs (mingw-w64, Wine, NSIS, ...)
#   sources    add a deb-src entry if none is there, and fetch the source packages
#              qt6-base, zlib (for its contrib/minizip), expat, libzip and libxlsxwriter
#   qt         cross-build Qt (Core, Gui, Widgets, PrintSupport, Test, the windows
#              platform plugin) into <cache>/qt6
#   minizip    cross-build minizip (zlib's contrib/minizip) into <cache>/prefix
#   expat      cross-build expat into <cache>/prefix
#   testlibs   cross-build what only the tests link: GoogleTest, libzip, libxlsxwriter
#   cache      all of the above, in that order
#   build      build Kliche for Windows in build/windows-release
#   test       run its tests under Wine and Xvfb (KLICHE_WINDOWS_QUICK=1: without the
#              random user's million actions), compare the tools' JSON with the Linux
#              tools' (json), and price an order in the window under Wine (window)
#   installer  write build/windows/kliche-<version>-setup.exe and install, start and
#              uninstall it under Wine, and check that the uninstaller removes only what
#              it installed (uninstaller), the help and size it gives, and the design's
#              font in a new prefix without Times New Roman
#   uninstaller  the installer's folder rules under Wine, on stand-ins for the programs
#              (needs no cross-built Qt): a folder holding other files is refused, and the
#              uninstaller leaves the user's files and folders
#   all        cache, build, test and installer (the default)
#
# The steps are the jobs of the scripts in scripts/windows/, which this script sources and
# runs in the order given; each of them runs alone too, with the steps of its job:
#   cache.sh       the library cache: deps, sources, qt, minizip, expat, testlibs, cache
#   build.sh       the build: build
#   test.sh        the tests under Wine: test, json, window (window.sh prices the order in
#                  the window)
#   installer.sh   the installer and its checks: installer, uninstaller
#   common.sh      what they share: the settings, the Wine prefix and the one Wine session
#                  of a step, the PDF checks
#
# The cache is ~/.cache/kliche/windows, or $KLICHE_WINDOWS_CACHE. Each built library
# leaves a stamp there with the options it was built with; a later run finds the stamp and
# skips the build, unless the step's options have changed. Remove the stamp
# (<cache>/stamps/<step>) to build that library again. Kliche itself is built through the
# windows presets of CMakePresets.json with the toolchain cmake/mingw-w64.cmake. The builds run at the lowest
# priority; KLICHE_WINDOWS_JOBS sets how many compilers run at once (default: all cores).
set -euo pipefail
windowsScripts="$(dirname "${BASH_SOURCE[0]}")/windows"
# shellcheck source=windows/cache.sh
source "$windowsScripts/cache.sh"
# shellcheck source=windows/build.sh
source "$windowsScripts/build.sh"
# shellcheck source=windows/test.sh
source "$windowsScripts/test.sh"
# shellcheck source=windows/installer.sh
source "$windowsScripts/installer.sh"

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(all)
# shellcheck disable=SC2012 # the setup files are named by the build
for step in "${steps[@]}"; do
  case "$step" in
  deps) stepDeps ;;
  sources) stepSources ;;
  qt) stepQt ;;
  minizip) stepMinizip ;;
  expat) stepExpat ;;
  testlibs) stepTestlibs ;;
  cache) stepCache ;;
  all)
    stepCache
    stepBuild
    stepTest
    stepInstaller
    ;;
  build) stepBuild ;;
  test) stepTest ;;
  json) compareJson ;;
  window) stepWindow ;;
  installer) stepInstaller ;;
  uninstaller) stepUninstaller ;;
  installer-check) checkInstaller "$(ls "$root"/build/windows/kliche-*-setup.exe | tail -n 1)" ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' && exit 0 ;;
  *)
    echo "windows.sh: unknown step '$step'; see scripts/windows.sh --help" >&2
    exit 2
    ;;
  esac
done
