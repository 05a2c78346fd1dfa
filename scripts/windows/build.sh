#!/usr/bin/env bash
# The build of Kliche for Windows in build/windows-release, through the windows presets of
# CMakePresets.json (the toolchain cmake/mingw-w64.cmake, against the libraries of the cache
# that scripts/windows/cache.sh fills), and the command that runs its programs under Wine
# (build/windows-release/wine-run). The build runs at the lowest priority;
# KLICHE_WINDOWS_JOBS sets how many compilers run at once (default: all cores).
#
# Usage: scripts/windows/build.sh build
#
# scripts/windows.sh runs this step too.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stepBuild() {
  local start log="$winbuild/build.log"
  start=$(date +%s)
  writeWineRunner
  # CMake reads the toolchain a tree was first configured with (CMakeFiles/<version>/
  # CMakeSystem.cmake) on every later run, whatever the preset names: a tree made with
  # another toolchain file (an older checkout's) is configured afresh, or it would build and
  # install with that one's settings.
  local system
  for system in "$winbuild"/CMakeFiles/*/CMakeSystem.cmake; do
    [ -f "$system" ] || continue
    if ! grep -qF "include(\"$toolchain\")" "$system"; then
      say "build: $winbuild was configured with another toolchain; configuring it afresh"
      rm -rf "$winbuild/CMakeCache.txt" "$winbuild/CMakeFiles"
      break
    fi
  done
  say "build: Kliche for Windows in $winbuild (log: $log)"
  (
    # The windows presets (CMakePresets.json) hold the build's options; a build by hand is
    # cmake --preset windows && cmake --build --preset windows && ctest --preset windows.
    cd "$root" &&
      nice -n 19 cmake --preset windows \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache &&
      CCACHE_BASEDIR="$root" nice -n 19 cmake --build --preset windows --parallel "$jobs"
  ) >"$log" 2>&1 || {
    grep -E -B2 -A12 'error|Error' "$log" | head -n 80 >&2
    echo "windows.sh: the Windows build of Kliche failed; the whole log is $log" >&2
    exit 1
  }
  say "build: done in $(($(date +%s) - start)) s"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -gt 0 ] || wrongStep "$0" ""
  for step in "$@"; do
    case "$step" in
    build) stepBuild ;;
    -h | --help) scriptUsage "$0" && exit 0 ;;
    *) wrongStep "$0" "$step" ;;
    esac
  done
fi
