#!/usr/bin/env bash
# Installs what is missing, checks the formatting and the layers, builds Kliche and runs
# every test twice: in the optimised build and in the address/undefined-behaviour
# sanitizer build, the random user's million actions in both; beside the sanitizer build,
# makes the Debian package from the optimised build the tests ran on and checks it
# (scripts/package.sh, scripts/check-package.sh), and fuzzes the price workbook reader for
# a bounded time; then checks start-up and shutdown under valgrind and what the screen
# reader Orca speaks of an order (scripts/screen-reader-check.sh), and, when the
# cross-built Qt is in the Windows cache, builds Kliche for Windows and runs its tests (the
# random user's million actions among them), the JSON comparison, the window and the
# installer under Wine (scripts/windows.sh).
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
# Jobs that run beside the builds and tests, each with its log in build/, shown when the
# job is waited for; a job that failed ends the script.
declare -A job_pid=()
startJob() {
  local name="$1"
  shift
  mkdir -p build
  "$@" >"build/$name.log" 2>&1 &
  job_pid[$name]=$!
  background+=("$!")
}
finishJob() {
  local name="$1" status=0
  [ -n "${job_pid[$name]:-}" ] || return 0
  wait "${job_pid[$name]}" || status=$?
  cat "build/$name.log"
  if [ "$status" -ne 0 ]; then exit "$status"; fi
}
# The package is checked beside LibreOffice Calc, a large download: it is fetched and
# unpacked while the builds run.
if ! $quick; then startJob package-check-deps scripts/install-deps.sh --package-check; fi
scripts/check-format.sh
scripts/check-layers.py
export QT_QPA_PLATFORM=offscreen
source scripts/compiler-cache.sh
random_test='RandomUser.long_random_sessions_keep_the_window_rules'
# The random-user test runs on its own, so that its figures (and, on a failure, its seed
# and shrunk action list) show in full.
randomUser() {
  (cd "build/$1" &&
   ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/../../scripts/lsan.supp:print_suppressions=0" \
     src/windows/windows_tests --gtest_filter="$random_test")
}
# The Debian package is made from the release build the tests ran on (nothing is compiled
# again for it) and checked; its steps mostly wait on apt and dpkg.
packageCheck() {
  scripts/package.sh && KLICHE_BUILD_DIR="$PWD/build/release" scripts/check-package.sh
}
fuzz_seconds="${KLICHE_FUZZ_SECONDS:-60}"
# Once the release build has passed its tests, the package check and the bounded fuzzing
# (a build of the reader with clang, then one core for the given time) run beside the
# sanitizer build and its tests.
besides_started=false
startBesides() {
  if $quick || $besides_started; then return; fi
  besides_started=true
  finishJob package-check-deps
  step "the Debian package and the fuzzing start beside the steps that follow"
  startJob package-check packageCheck
  if [ "$fuzz_seconds" -gt 0 ]; then startJob fuzz-run scripts/fuzz.sh "$fuzz_seconds"; fi
}
for preset in ${KLICHE_TEST_PRESETS:-release asan}; do
  step "$preset build"
  cmake --preset "$preset" "${compiler_cache[@]}" >/dev/null
  cmake --build --preset "$preset"
  if [ "$preset" = asan ]; then
    # Under the sanitizers the random user keeps one core busy for half a minute: it runs
    # beside the other tests.
    startJob random-user-asan randomUser asan
    ctest --preset "$preset" -E "$random_test"
    step "random user, asan build (run beside its tests)"
    finishJob random-user-asan
  else
    ctest --preset "$preset" -E "$random_test"
    step "random user, $preset build"
    randomUser "$preset"
  fi
  if [ "$preset" = release ]; then startBesides; fi
done
if $quick; then
  echo "quick round: no sanitizer build, valgrind, package, fuzzing or Windows build"
  exit 0
fi
startBesides
step "the Debian package (made and checked beside the steps above)"
finishJob package-check
# After the package's check: both build in the release tree.
step "start-up and shutdown under valgrind"
KLICHE_BUILD_DIR="$PWD/build/release" scripts/valgrind-startup.sh
step "an order as the screen reader Orca speaks it"
scripts/screen-reader-check.sh build/release
if [ "$fuzz_seconds" -gt 0 ]; then
  step "fuzzing the price reader for $fuzz_seconds s (run beside the steps above)"
  finishJob fuzz-run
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
