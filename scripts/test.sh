#!/usr/bin/env bash
# Installs what is missing, checks the formatting and the layers, builds Kliche and runs
# every test twice: in the optimised build and in the address/undefined-behaviour
# sanitizer build; then checks start-up and shutdown under valgrind, makes the Debian
# package from the optimised build the tests ran on and checks it (scripts/package.sh,
# scripts/check-package.sh), fuzzes the price workbook reader for a bounded time, and,
# when the cross-built Qt is in the Windows cache, builds Kliche for Windows and runs its
# tests (the random user's million actions among them), the JSON comparison, the window
# and the installer under Wine (scripts/windows.sh).
#   scripts/test.sh --quick        the quick local round: the optimised build and its
#                                  tests only (no sanitizer build, valgrind, package or fuzzing)
#   KLICHE_TEST_PRESETS="release"  run only some of the builds (default: release asan)
#   KLICHE_FUZZ_SECONDS=0          skip the fuzzing (default: 60 seconds)
#   KLICHE_RANDOM_ACTIONS=N        actions of the random-user test (default: 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
if [ "${1:-}" = "--quick" ]; then
  quick=true
  KLICHE_TEST_PRESETS=release
fi
scripts/install-deps.sh
scripts/check-format.sh
scripts/check-layers.py
export QT_QPA_PLATFORM=offscreen
random_test='RandomUser.long_random_sessions_keep_the_window_rules'
for preset in ${KLICHE_TEST_PRESETS:-release asan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  # The random-user test runs on its own below, so that its figures (and, on a
  # failure, its seed and shrunk action list) show in full.
  ctest --preset "$preset" -E "$random_test"
  echo "=== random user, $preset build ==="
  (cd "build/$preset" &&
   ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/../../scripts/lsan.supp:print_suppressions=0" \
     src/windows/windows_tests --gtest_filter="$random_test")
done
if $quick; then
  echo "quick round: no sanitizer build, valgrind, package, fuzzing or Windows build"
  exit 0
fi
if [ -d build/release ]; then
  echo "=== start-up and shutdown under valgrind ==="
  KLICHE_BUILD_DIR="$PWD/build/release" scripts/valgrind-startup.sh
fi
# The package comes from the release build above: nothing is compiled again for it.
echo "=== the Debian package ==="
scripts/package.sh
KLICHE_BUILD_DIR="$PWD/build/release" scripts/check-package.sh
fuzz_seconds="${KLICHE_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzzing the price reader for $fuzz_seconds s ==="
  scripts/fuzz.sh "$fuzz_seconds"
fi
windows_cache="${KLICHE_WINDOWS_CACHE:-$HOME/.cache/kliche/windows}"
if [ -f "$windows_cache/stamps/qt" ]; then
  echo "=== the Windows build under Wine ==="
  scripts/windows.sh build test installer
else
  echo "=== Windows build skipped: no cross-built Qt in $windows_cache" \
    "(scripts/windows.sh builds it once, in about 40 minutes) ==="
fi
