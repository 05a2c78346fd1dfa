#!/usr/bin/env bash
# Kliche's Windows build tested under Wine, on one X display (Xvfb) and one Wine server for
# the whole step: its tests, the PDF pages they wrote read with pdftotext and pdffonts, the
# tools' JSON compared with the Linux tools', and an order priced in the window
# (scripts/windows/window.sh).
#
# Usage: scripts/windows/test.sh step...
#
#   test       run the tests under Wine and Xvfb (KLICHE_WINDOWS_QUICK=1: without the random
#              user's million actions), then json and window
#   json       compare the Windows tools' JSON with the Linux tools'
#   window     price an order in the window under Wine
#
# It needs the build of scripts/windows/build.sh; KLICHE_WINE_PREFIX names another Wine
# prefix, so that two trees can test at once. scripts/windows.sh runs these steps too.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The Linux kliche-prices and kliche-quote that the Windows ones are compared with: those of
# the release build, built there if they are not, with the test locales they run in (the
# Wine prefix's number settings are English (United States)).
# shellcheck source=../compiler-cache.sh
linuxTools() {
  (
    cd "$root"
    source scripts/compiler-cache.sh
    if [ ! -f build/release/CMakeCache.txt ]; then
      cmake --preset release "${compiler_cache[@]}" >/dev/null
    fi
    nice -n 19 cmake --build build/release --parallel "$jobs" \
      --target kliche-prices kliche-quote kliche_test_locales >/dev/null
  )
}

# kliche-prices --json and kliche-quote --json of both systems on the same workbooks: the
# sample and every .xlsx, .xlsm, .ods and .xls fixture of the format tests. The "file" named
# in the output is the same file under its Windows name (Z:\...).
# shellcheck disable=SC2054 # the commas are decimal commas
compareJson() {
  needWindowsBuild
  say "json: comparing the Windows tools' JSON with the Linux tools'"
  linuxTools
  startWineSession
  local workbooks=("$root/sample/Price") f compared=0 failed=0
  while IFS= read -r f; do workbooks+=("$f"); done < <(
    find "$root/src/prices/tests/fixtures" "$winbuild/src/prices/tests/fixtures" \
      -maxdepth 2 -type f \( -name '*.xlsx' -o -name '*.xlsm' -o -name '*.ods' -o -name '*.xls' \) |
      sort)
  local order=(--material magnesium --method etching --type stamping --thickness 4
    --source file --size 10,0x15,0 --bevel --milling --holes 3 --urgent weekdays)
  local out="$winbuild/json-compare"
  rm -rf "$out"
  mkdir -p "$out"
  for f in "${workbooks[@]}"; do
    local name linux windows
    name="$(basename "$f")"
    for tool in prices quote; do
      local args=(--json "$f")
      [ "$tool" = quote ] && args=(--json --prices "$f" "${order[@]}")
      linux="$out/$name.$tool.linux.json"
      windows="$out/$name.$tool.windows.json"
      # The Wine prefix has the number settings of English (United States): decimal point,
      # comma between thousands. The Linux tools run under the same settings, from the
      # locale the release tree compiles for its tests.
      LOCPATH="$root/build/release/test-locales" LC_ALL=en_US.UTF-8 \
        "$root/build/release/src/$tool/kliche-$tool" "${args[@]}" >"$linux" 2>&1 || true
      "$winbuild/wine-run" "$winbuild/src/$tool/kliche-$tool.exe" "${args[@]}" >"$windows" 2>&1 || true
      # The Windows name of the workbook, as JSON writes it (each backslash doubled).
      python3 - "$windows" "$f" <<'PY'
import sys
path, unix = sys.argv[1], sys.argv[2]
windows = ("Z:" + unix.replace("/", "\\")).replace("\\", "\\\\")
text = open(path, encoding="utf-8").read().replace(windows, unix)
open(path, "w", encoding="utf-8").write(text)
PY
      compared=$((compared + 1))
      if ! cmp -s "$linux" "$windows"; then
        failed=$((failed + 1))
        echo "json: kliche-$tool differs on $f:" >&2
        diff "$linux" "$windows" | head -n 10 >&2 || true
      fi
    done
  done
  # A shop's old workbook: the sample as LibreOffice saves it in the Excel 97-2003 format, as
  # "Price" with no extension in a folder of its own. The window (kliche-quote drives it)
  # under Wine must price both orders, the foil stamp above and a brass Congreve with two
  # counter-matrices, as the sample workbook itself prices them on Linux.
  local oldPrice="$out/old-workbook" which totals=""
  local congreve=(--material brass --method engraving --type congreve --counter-matrices 2
    --size 5,0x4,0)
  mkdir -p "$oldPrice"
  cp "$root/src/prices/tests/fixtures/xls/libreoffice_sample.xls" "$oldPrice/Price"
  for which in foil congreve; do
    local args=("${order[@]}") linux windows
    [ "$which" = congreve ] && args=("${congreve[@]}")
    linux="$out/old-workbook.$which.linux.json"
    windows="$out/old-workbook.$which.windows.json"
    LOCPATH="$root/build/release/test-locales" LC_ALL=en_US.UTF-8 \
      "$root/build/release/src/quote/kliche-quote" --json --prices "$root/sample/Price" \
      "${args[@]}" >"$linux" 2>&1 || true
    "$winbuild/wine-run" "$winbuild/src/quote/kliche-quote.exe" --json --prices "$oldPrice" \
      "${args[@]}" >"$windows" 2>&1 || true
    compared=$((compared + 1))
    if ! cmp -s "$linux" "$windows"; then
      failed=$((failed + 1))
      echo "json: the .xls Price with no extension prices the $which order otherwise" \
        "under Wine than the sample on Linux:" >&2
      diff "$linux" "$windows" | head -n 10 >&2 || true
    fi
    totals+="${totals:+, }$which $(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["total"])' "$windows" 2>/dev/null || echo '?')"
  done
  say "json: the .xls Price with no extension under Wine: $totals"
  if [ "$failed" -ne 0 ]; then
    echo "windows.sh: $failed of $compared JSON outputs differ between Windows and Linux" >&2
    exit 1
  fi
  say "json: $compared outputs identical on Windows and Linux (${#workbooks[@]} workbooks)"
}

# kliche.exe under Wine and Xvfb, an order clicked in as a user does (scripts/windows/window.sh).
stepWindow() {
  needWindowsBuild
  linuxTools
  startWineSession
  mkdir -p "$root/build/windows"
  "$root/scripts/windows/window.sh" "$winbuild" "$root/build/release" \
    "$root/build/windows/kliche-window.png"
}

# The pages the Windows tests wrote, which they cannot read back themselves (pdftotext is a
# Linux program): each is left with the words it must read (src/testing/pdf_text_win.cpp).
checkPdfPages() {
  local pdf count=0 failed=0
  for pdf in "$winbuild/pdf-check"/*.pdf; do
    [ -f "$pdf" ] || continue
    count=$((count + 1))
    pdfReads "$pdf" "${pdf%.pdf}.txt" || failed=$((failed + 1))
  done
  if [ "$count" -eq 0 ] || [ "$failed" -ne 0 ]; then
    echo "windows.sh: $failed of the $count PDF pages the Windows tests wrote read otherwise" \
      "than their quotes (none written means the tests did not run)" >&2
    exit 1
  fi
  say "test: the $count PDF pages the Windows tests wrote read their quotes (pdftotext)"
}

# The pages the Windows tests wrote, in both weights.
checkPdfWeights() {
  local pdf count=0 failed=0
  for pdf in "$winbuild/pdf-check"/*.pdf; do
    [ -f "$pdf" ] || continue
    count=$((count + 1))
    pdfHasBothWeights "$pdf" || failed=$((failed + 1))
  done
  if [ "$count" -eq 0 ] || [ "$failed" -ne 0 ]; then
    echo "windows.sh: $failed of the $count PDF pages the Windows tests wrote lack a weight" >&2
    exit 1
  fi
  say "test: the $count PDF pages the Windows tests wrote embed a regular and a bold face (pdffonts)"
}

# shellcheck disable=SC1003 # the backslash is tr's
stepTest() {
  local start log="$winbuild/test.log" exclude=()
  needWindowsBuild
  start=$(date +%s)
  # The Linux tools that the JSON and the window are compared with, built before the
  # Wine session begins.
  linuxTools
  startWineSession
  # KLICHE_WINDOWS_QUICK=1 leaves out the random user's million actions (scripts/test.sh).
  [ "${KLICHE_WINDOWS_QUICK:-0}" = 1 ] && exclude=(-E RandomUser)
  say "test: the Windows tests under Wine and Xvfb (log: $log)"
  rm -rf "$winbuild/pdf-check"
  mkdir -p "$winbuild/pdf-check"
  # Qt under Wine needs an X display even for its offscreen platform (the session's). The
  # tests leave the PDF pages they write in pdf-check, named as Windows names it (drive Z:
  # is /).
  if ! KLICHE_PDF_CHECK_DIR="$(printf 'Z:%s' "$winbuild/pdf-check" | tr / '\\')" \
    ctest --test-dir "$winbuild" --output-on-failure -V -j "$jobs" "${exclude[@]}" >"$log" 2>&1; then
    grep -E '^[0-9]+: \[  FAILED  \]|tests failed|\*\*\*Failed' "$log" | head -n 40 >&2
    echo "windows.sh: Windows tests failed under Wine; the whole log is $log" >&2
    exit 1
  fi
  grep -E 'tests passed|Total Test time' "$log" | sed 's/^/== test: /'
  # Each CTest test is a whole test program: its cases, as GoogleTest counted them.
  say "test: $(grep -E '^[0-9]+: \[  PASSED  \] [0-9]+ test' "$log" |
    awk '{ n += $5 } END { print n }') test cases passed under Wine; $(
    grep -E '^[0-9]+: \[  SKIPPED \] [0-9]+ test' "$log" | awk '{ n += $5 } END { print n + 0 }'
  ) skipped themselves there, each with its reason in the log"
  checkPdfPages
  checkPdfWeights
  compareJson
  stepWindow
  endWineSession
  say "test: done in $(($(date +%s) - start)) s"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -gt 0 ] || wrongStep "$0" ""
  for step in "$@"; do
    case "$step" in
    test) stepTest ;;
    json) compareJson ;;
    window) stepWindow ;;
    -h | --help) scriptUsage "$0" && exit 0 ;;
    *) wrongStep "$0" "$step" ;;
    esac
  done
fi
