#!/usr/bin/env bash
# Installs what is missing, builds Kliche and starts it on the sample price workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/compiler-cache.sh
cmake --preset release -DKLICHE_BUILD_TESTS=OFF "${compiler_cache[@]}" >/dev/null
cmake --build --preset release
cd sample
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Kliche under a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ../build/release/src/app/kliche
fi
exec ../build/release/src/app/kliche
