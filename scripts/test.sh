#!/usr/bin/env bash
# Installs what is missing, builds Kliche and runs every test twice: in the
# optimised build and in the address/undefined-behaviour sanitizer build; then
# fuzzes the price workbook reader for a bounded time.
#   KLICHE_TEST_PRESETS="release"  run only some of the builds (default: release asan)
#   KLICHE_FUZZ_SECONDS=0          skip the fuzzing (default: 60 seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for preset in ${KLICHE_TEST_PRESETS:-release asan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
fuzz_seconds="${KLICHE_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzzing the price reader for $fuzz_seconds s ==="
  scripts/fuzz.sh "$fuzz_seconds"
fi
