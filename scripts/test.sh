#!/usr/bin/env bash
# Installs what is missing, checks the formatting and the layers, builds Kliche and runs
# every test twice: in the optimised build and in the address/undefined-behaviour
# sanitizer build, while the Debian package is made from the optimised build the tests ran
# on and checked (scripts/package.sh, scripts/check-package.sh); then checks start-up and
# shutdown under valgrind, fuzzes the price workbook reader for a bounded time beside
# those last steps, and, when the cross-built Qt is in the Windows cache, builds Kliche for
# Windows and runs its tests (the random user's million actions among them), the JSON
# comparison, the window and the installer under Wine (scripts/windows.sh).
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
# Each step says when it starts, counted from here, so a slow step shows in the log.
step() { echo "=== $* (at $((SECONDS / 60)) min $((SECONDS % 60)) s) ==="; }
SECONDS=0
scripts/install-deps.sh
# Steps that run in the background beside others; a step that fails ends the script, and
# them with it.
background=()
stopBackground() {
  local pid
  for pid in "${background[@]}"; do
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
}
trap stopBackground EXIT
# The package is checked beside LibreOffice Calc, a large download: it is fetched and
# unpacked while the builds run.
deps_pid=""
if ! $quick; then
  mkdir -p build
  scripts/install-deps.sh --package-check >build/package-check-deps.log 2>&1 &
  deps_pid=$!
  background+=("$deps_pid")
fi
scripts/check-format.sh
scripts/check-layers.py
export QT_QPA_PLATFORM=offscreen
source scripts/compiler-cache.sh
random_test='RandomUser.long_random_sessions_keep_the_window_rules'
# The Debian package is made from the release build the tests ran on (nothing is compiled
# again for it) and checked, beside the sanitizer build: its steps mostly wait on apt and
# dpkg. Its output is shown when it is done.
package_pid=""
startPackageCheck() {
  if ! wait "$deps_pid"; then
    cat build/package-check-deps.log
    echo "test.sh: installing what the package check needs failed" >&2
    exit 1
  fi
  step "the Debian package, made and checked beside the steps that follow"
  { scripts/package.sh && KLICHE_BUILD_DIR="$PWD/build/release" scripts/check-package.sh; } \
    >build/package-check.log 2>&1 &
  package_pid=$!
  background+=("$package_pid")
}
for preset in ${KLICHE_TEST_PRESETS:-release asan}; do
  step "$preset build"
  cmake --preset "$preset" "${compiler_cache[@]}" >/dev/null
  cmake --build --preset "$preset"
  # The random-user test runs on its own below, so that its figures (and, on a
  # failure, its seed and shrunk action list) show in full.
  ctest --preset "$preset" -E "$random_test"
  if ! $quick && [ "$preset" = release ]; then startPackageCheck; fi
done
if ! $quick && [ -z "$package_pid" ]; then startPackageCheck; fi
# The steps from here on keep one core busy at most, so the fuzzing runs beside them, on
# the other core, and reports when they are done.
fuzz_seconds="${KLICHE_FUZZ_SECONDS:-60}"
fuzz_pid=""
if ! $quick && [ "$fuzz_seconds" -gt 0 ]; then
  mkdir -p build
  scripts/fuzz.sh "$fuzz_seconds" >build/fuzz-run.log 2>&1 &
  fuzz_pid=$!
  background+=("$fuzz_pid")
fi
for preset in ${KLICHE_TEST_PRESETS:-release asan}; do
  step "random user, $preset build"
  (cd "build/$preset" &&
   ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/../../scripts/lsan.supp:print_suppressions=0" \
     src/windows/windows_tests --gtest_filter="$random_test")
done
if $quick; then
  echo "quick round: no sanitizer build, valgrind, package, fuzzing or Windows build"
  exit 0
fi
step "the Debian package (made and checked beside the steps above)"
package_status=0
wait "$package_pid" || package_status=$?
cat build/package-check.log
if [ "$package_status" -ne 0 ]; then exit "$package_status"; fi
# After the package's check: both build in the release tree.
if [ -d build/release ]; then
  step "start-up and shutdown under valgrind"
  KLICHE_BUILD_DIR="$PWD/build/release" scripts/valgrind-startup.sh
fi
if [ -n "$fuzz_pid" ]; then
  step "fuzzing the price reader for $fuzz_seconds s (run beside the steps above)"
  fuzz_status=0
  wait "$fuzz_pid" || fuzz_status=$?
  cat build/fuzz-run.log
  if [ "$fuzz_status" -ne 0 ]; then exit "$fuzz_status"; fi
fi
windows_cache="${KLICHE_WINDOWS_CACHE:-$HOME/.cache/kliche/windows}"
if [ -f "$windows_cache/stamps/qt" ]; then
  step "the Windows build under Wine"
  scripts/windows.sh build test installer
else
  step "Windows build skipped: no cross-built Qt in $windows_cache" \
    "(scripts/windows.sh builds it once, in about 40 minutes)"
fi
step "every test passed"
