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

# The Russian Windows user's prefix, beside the tests' own and made once as that one is.
# Wine takes the user's regional settings and language from the locale its programs start
# under (LANG, LC_ALL), and its file names' encoding from that locale too, so the locale
# must exist: the build's own ru_RU.UTF-8 (test-locales, through LOCPATH) rather than the
# machine's, which may have none (Wine then writes no Cyrillic name). Wine also resets the
# user's own number settings in the prefix's registry whenever that locale changes, so the
# user is Russian only in a prefix where every program starts under it, and the main prefix
# never sees it.
russianPrefix="$wineprefix-ru"
russianLocale=(LOCPATH="$winbuild/test-locales" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)
prepareRussianWine() {
  if [ -f "$russianPrefix/kliche-russian" ]; then return; fi
  say "wine: making the Russian user's prefix $russianPrefix"
  mkdir -p "$cache/wine-home"
  env "${russianLocale[@]}" HOME="$cache/wine-home" WINEPREFIX="$russianPrefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree,mshtml=' sh -c 'wineboot -i && wineserver -w' \
    >"$russianPrefix.log" 2>&1 || {
    tail -n 20 "$russianPrefix.log" >&2
    echo "windows.sh: the Russian user's Wine prefix could not be made; the log is" \
      "$russianPrefix.log" >&2
    exit 1
  }
  touch "$russianPrefix/kliche-russian"
}

# The Russian user's settings besides the locale's own, written before every pass (a
# program started in the prefix under another locale would have reset them): the design's
# fonts replaced as in the main prefix, and the digit grouping symbol the narrow no-break
# space, as glibc's ru_RU has it (Windows' own ru-RU has the no-break space). regedit reads
# the character from a UTF-16 file.
writeRussianSettings() {
  {
    printf '\xff\xfe'
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
      '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
      '"Times New Roman"="Liberation Serif"' '"Arial"="Liberation Sans"' \
      '"Courier New"="Liberation Mono"' '' \
      '[HKEY_CURRENT_USER\Control Panel\International]' \
      "\"sThousand\"=\"$(printf '\xe2\x80\xaf')\"" | iconv -f UTF-8 -t UTF-16LE
  } >"$1"
}

# The cases that need a Russian Windows user, or change the user's settings for themselves
# (the Documents folder), in a second pass after the main one: one program at a time
# (KLICHE_WINE_SERIAL_PASS tells them so), in the Russian user's prefix with a persistent
# server of its own, on the session's display. CTest runs every program through wine-run,
# which this pass writes for the Russian prefix and gives back to the main one after.
# In the main pass these cases skip themselves; here one that skips proves nothing, so a
# skip fails the pass, as does a program that passed no case.
# shellcheck disable=SC1003 # the backslash is tr's
stepRussianTests() {
  local log="$winbuild/test-russian.log" settings="$winbuild/russian-user.reg" status=0
  prepareRussianWine
  writeRussianSettings "$settings"
  WINEPREFIX="$russianPrefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$russianPrefix" wineserver -w
  WINEPREFIX="$russianPrefix" wineserver -p
  sed -e "s|^export WINEPREFIX=.*|export WINEPREFIX='$russianPrefix'|" \
    -e "s|^exec wine|export ${russianLocale[*]}\nexec wine|" \
    "$winbuild/wine-run" >"$winbuild/wine-run-ru"
  chmod +x "$winbuild/wine-run-ru"
  mv -f "$winbuild/wine-run-ru" "$winbuild/wine-run"
  say "test: the Russian user's cases, one program at a time in $russianPrefix (log: $log)"
  # Written in the Russian prefix by name, whatever wine-run says.
  env "${russianLocale[@]}" HOME="$cache/wine-home" WINEPREFIX="$russianPrefix" WINEDEBUG=-all \
    wine regedit /S "$(printf 'Z:%s' "$settings" | tr / '\\')" >"$winbuild/wineboot-ru.log" 2>&1 &&
    KLICHE_WINE_SERIAL_PASS=1 \
      KLICHE_PDF_CHECK_DIR="$(printf 'Z:%s' "$winbuild/pdf-check" | tr / '\\')" \
      ctest --test-dir "$winbuild" --output-on-failure -V -j 1 -L wine-russian >"$log" 2>&1 ||
    status=$?
  WINEPREFIX="$russianPrefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$russianPrefix" wineserver -w 2>/dev/null || true
  writeWineRunner
  if [ "$status" -ne 0 ]; then
    cat "$winbuild/wineboot-ru.log" >&2
    grep -E '^[0-9]+: \[  FAILED  \]|tests failed|\*\*\*Failed' "$log" | head -n 40 >&2
    echo "windows.sh: the Russian user's tests failed under Wine; the whole log is $log" >&2
    exit 1
  fi
  local programs passed skipped empty
  programs=$(grep -cE '^[0-9]+: Test command: ' "$log" || true)
  passed=$(awk '/^[0-9]+: \[  PASSED  \] [0-9]+ test/ { n += $5 } END { print n + 0 }' "$log")
  skipped=$(awk '/^[0-9]+: \[  SKIPPED \] [0-9]+ test/ { n += $5 } END { print n + 0 }' "$log")
  empty=$(grep -cE '^[0-9]+: \[  PASSED  \] 0 tests' "$log" || true)
  if [ "$programs" -eq 0 ] || [ "$skipped" -ne 0 ] || [ "$empty" -ne 0 ]; then
    grep -E '^[0-9]+: \[  SKIPPED \] [A-Za-z]' "$log" | head -n 20 >&2 || true
    echo "windows.sh: in the Russian user's pass $skipped test cases skipped themselves and" \
      "$empty of its $programs programs passed none: the pass proves nothing; the log is $log" >&2
    exit 1
  fi
  say "test: $passed test cases passed as a Russian Windows user ($programs programs, one at a time); none skipped"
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
    ctest --test-dir "$winbuild" --output-on-failure -V -j "$jobs" -LE wine-russian \
      "${exclude[@]}" >"$log" 2>&1; then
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
  stepRussianTests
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
