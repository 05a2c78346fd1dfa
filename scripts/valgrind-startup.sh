#!/usr/bin/env bash
# Runs Kliche's start-up and shutdown under Valgrind on the offscreen platform: the
# program starts in a temporary folder holding the sample price workbook as "Price",
# reads it, shows its main window and ends as soon as the window is shown, through the
# normal end of the GUI loop (kliche-startup, the start-up benchmark's build of the
# program, see bench/startup). Fails on any memory error and on any definitely or indirectly
# lost block that scripts/valgrind.supp does not explain.
#   scripts/valgrind-startup.sh                 builds with the "release" preset (build/release)
#   KLICHE_BUILD_DIR=/path scripts/valgrind-startup.sh   uses an already configured build tree
# Takes under ten seconds once built (the valgrind run itself); scripts/test.sh runs it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [ -n "${KLICHE_BUILD_DIR:-}" ]; then
  build="$KLICHE_BUILD_DIR"
else
  cmake --preset release >/dev/null
  build="$root/build/release"
fi
cmake --build "$build" --target kliche-startup
program="$build/bench/startup/kliche"

work="$(mktemp -d /tmp/kliche-valgrind-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$root/sample/Price" "$work/Price"
cd "$work"

started=$SECONDS
set +e
QT_QPA_PLATFORM=offscreen valgrind --leak-check=full --error-exitcode=1 \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --suppressions="$root/scripts/valgrind.supp" --num-callers=40 \
  "$program" 2>&1 | tee "$work/valgrind.log" | grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:|Invalid|uninitialised"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  cp "$work/valgrind.log" "/tmp/kliche-valgrind-$$.log"
  echo "valgrind-startup: FAILED (exit status $status), full log in /tmp/kliche-valgrind-$$.log"
else
  echo "valgrind-startup: clean in $((SECONDS - started)) s"
fi
exit "$status"
