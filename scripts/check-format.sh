#!/usr/bin/env bash
# Fails when a C or C++ file under src/ or bench/ differs from what .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z 'src/*.cpp' 'src/*.h' 'src/*.c' 'bench/*.cpp' 'bench/*.h' |
  xargs -0 clang-format --dry-run --Werror
echo "clang-format: every file under src/ and bench/ is formatted"
