#!/usr/bin/env bash
# Installs what is missing, builds Kliche and runs every test twice: in the
# optimised build and in the address/undefined-behaviour sanitizer build.
# Set KLICHE_TEST_PRESETS="release" to run only one of them.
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
