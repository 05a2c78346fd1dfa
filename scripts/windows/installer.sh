#!/usr/bin/env bash
# The installer of Kliche for Windows and its checks under Wine: the programs and the DLLs
# they load staged by CMake's install rules (cmake/WindowsInstall.cmake),
# build/windows/kliche-<version>-setup.exe written by CPack's NSIS generator
# (cmake/WindowsInstaller.cmake, data/windows/NSIS.template.in), installed, started and
# uninstalled in Wine prefixes of their own.
#
# Usage: scripts/windows/installer.sh step...
#
#   installer        write the installer and check it under Wine
#   uninstaller      the installer's folder rules under Wine, on stand-ins for the programs
#                    (needs no cross-built Qt)
#   installer-check  check the installer written before, under Wine
#
# It needs the build of scripts/windows/build.sh (the uninstaller step excepted).
# scripts/windows.sh runs these steps too.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The installer, made by CPack from the Windows build (cmake/WindowsInstaller.cmake): what
# `cmake --install` puts in the installation (cmake/WindowsInstall.cmake), the DLLs the
# programs load among it, packed by the NSIS generator; then installed, started and
# uninstalled under Wine.
stepInstaller() {
  local start log="$winbuild/cpack.log" out="$winbuild/package" setup
  needWindowsBuild
  start=$(date +%s)
  say "installer: cpack in $winbuild (log: $log)"
  rm -rf "$out"
  mkdir -p "$root/build/windows"
  (cd "$winbuild" && nice -n 19 cpack -B "$out") >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "windows.sh: cpack failed; the whole log is $log" >&2
    exit 1
  }
  setup="$(ls "$out"/kliche-*-setup.exe)"
  cp "$setup" "$root/build/windows/"
  setup="$root/build/windows/${setup##*/}"
  say "installer: $setup ($(du -h "$setup" | cut -f1)) in $(($(date +%s) - start)) s"
  checkInstaller "$setup"
  checkUninstallerKeepsUserFiles "$setup"
  checkDesignFontsWithoutReplacement
}

# The design's Times New Roman in a new Wine prefix, which has neither the family nor the
# replacement the tests' prefix maps it to (prepareWine): the program's own substitute,
# checked by the test that starts Qt as the program does (src/app/tests/system_fonts_tests.cpp).
checkDesignFontsWithoutReplacement() {
  local check="$wineprefix-fonts"
  say "installer: the design's font in a new Wine prefix without Times New Roman ($check)"
  rm -rf "$check"
  (
    local user docs
    freshWinePrefix "$check"
    export WINEPATH
    WINEPATH="$(dllSearchPath)"
    if wine reg query 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' \
      >/dev/null 2>&1; then
      echo "fonts: the new prefix maps Times New Roman already" >&2
      exit 1
    fi
    timeout 300 xvfb-run -a wine "$winbuild/src/app/tests/system_fonts_tests.exe" \
      >"$check/system_fonts_tests.log" 2>&1 || {
      cat "$check/system_fonts_tests.log" >&2
      exit 1
    }
    wineserver -k || true
  ) || {
    echo "windows.sh: the design's font is not found in a new Wine prefix" >&2
    exit 1
  }
  say "installer: Times New Roman is drawn in Liberation Serif in a new Wine prefix"
}

# The uninstaller takes only what the installer wrote: a user's file in the installation
# folder and the folder with it stay; a folder that already holds other files (Documents,
# say) is refused by the installer before anything is written.
checkUninstallerKeepsUserFiles() {
  local setup=$1 check="$wineprefix-uninstall"
  say "installer: the uninstaller keeps what the user put in its folder ($check)"
  rm -rf "$check"
  (
    local fault=0 status user docs folder
    freshWinePrefix "$check"
    # Into Documents, which holds the shop's files: refused, nothing written.
    printf 'счет' >"$docs/мой заказ.txt"
    status=0
    wine "$setup" /S "/D=$user\\Documents" || status=$?
    wineserver -w
    [ "$status" -ne 0 ] || { echo "uninstaller: an install into Documents was not refused" >&2; fault=1; }
    [ ! -e "$docs/kliche.exe" ] && [ ! -e "$docs/uninstall.exe" ] ||
      { echo "uninstaller: the refused install wrote into Documents" >&2; fault=1; }
    # Into a folder of its own; the user then leaves a file there, and a folder of theirs.
    folder="$(winepath -u "$user\\Клише")"
    wine "$setup" /S "/D=$user\\Клише" && wineserver -w
    [ -f "$folder/kliche.exe" ] && [ -f "$folder/uninstall.exe" ] ||
      { echo "uninstaller: the install into $folder did not install" >&2; fault=1; }
    printf 'заказ' >"$folder/my-order.txt"
    mkdir -p "$folder/sample/старые"
    printf 'цены' >"$folder/sample/старые/Price.xlsx"
    wine "$folder/uninstall.exe" /S && wineserver -w
    # The uninstaller copies itself to the temporary folder and ends there: wait for it.
    for _ in $(seq 1 30); do [ -e "$folder/uninstall.exe" ] || break; sleep 1; done
    [ "$(cat "$folder/my-order.txt" 2>/dev/null)" = "заказ" ] ||
      { echo "uninstaller: the user's my-order.txt is gone" >&2; fault=1; }
    [ "$(cat "$folder/sample/старые/Price.xlsx" 2>/dev/null)" = "цены" ] ||
      { echo "uninstaller: the user's folder in sample/ is gone" >&2; fault=1; }
    [ "$(cat "$docs/мой заказ.txt" 2>/dev/null)" = "счет" ] ||
      { echo "uninstaller: the user's file in Documents is gone" >&2; fault=1; }
    local left
    left="$(cd "$folder" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
    [ "$left" = "./my-order.txt ./sample/старые/Price.xlsx " ] ||
      { echo "uninstaller: left in $folder: $left" >&2; fault=1; }
    wineserver -k || true
    exit $fault
  ) || {
    echo "windows.sh: the uninstaller check under Wine failed" >&2
    exit 1
  }
  say "installer: a refused folder is left untouched, and the uninstaller keeps the user's files"
}

# The installer's folder rules on a stage of stand-ins (no cross-built Qt needed): what
# checkUninstallerKeepsUserFiles checks of the real installer, checked on its own.
stepUninstaller() {
  local work="$root/build/windows/uninstaller-check" stage setup
  stage="$work/stage"
  rm -rf "$work"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/sample"
  for f in kliche.exe kliche-prices.exe kliche-quote.exe Qt6Core.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll README.md sample/Price.xlsx; do
    printf 'stand-in for %s\n' "$f" >"$stage/$f"
  done
  python3 "$root/data/windows/png_to_ico.py" "$work/kliche.ico" "$root/data/icons/kliche-48.png"
  # The installer's own CPack settings, on the stand-ins' stage.
  cat >"$work/CPackConfig.cmake" <<EOF
set(CPACK_PACKAGE_NAME kliche)
set(CPACK_PACKAGE_DESCRIPTION "stand-ins for the installer's folder check")
set(CPACK_PACKAGE_VERSION 0.0)
set(CPACK_NSIS_MUI_ICON "$work/kliche.ico")
set(CPACK_INSTALLED_DIRECTORIES "$stage;.")
include("$root/cmake/WindowsInstaller.cmake")
EOF
  (cd "$work" && cpack --config "$work/CPackConfig.cmake" -B "$work/package") \
    >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "windows.sh: cpack failed" >&2
    exit 1
  }
  setup="$(ls "$work"/package/kliche-*-setup.exe)"
  checkUninstallerKeepsUserFiles "$setup"
}

# Makes and boots the Wine prefix DIR for the caller's subshell and sets `user` (the Windows
# profile folder) and `docs` (its Documents, as a Linux path). Wine links Documents to $HOME:
# a home of its own keeps the sample out of the real one.
# shellcheck disable=SC2031 # the caller's subshell is meant to have them
freshWinePrefix() {
  mkdir -p "$1/home"
  export HOME="$1/home" WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  wineboot -i >/dev/null 2>&1
  user="$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')"
  docs="$(winepath -u "$user\\Documents" 2>/dev/null || true)"
  [ -d "$docs" ] || docs="$(winepath -u "$user\\My Documents")"
}

# The installation's help and size, in the prefix checkInstaller installed into: the Start
# menu's help entry opens the Russian help page, which reads as the manual pages do, and
# "Apps & features" shows the installation folder's size (EstimatedSize, in KiB).
# shellcheck disable=SC2015 # either test failing is a fault
checkHelpAndSize() {
  local programs=$1 menu=$2 fault=0 size folder
  python3 - "$menu/Клише — справка.lnk" <<'PY' ||
import sys
try:
    link = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(1)
name = "help-ru.html"
sys.exit(0 if name.encode("utf-16-le") in link or name.encode() in link else 1)
PY
    { echo "installer: no Start-menu help entry opening help-ru.html in $menu" >&2; fault=1; }
  grep -q '<meta charset="utf-8">' "$programs/help-ru.html" &&
    grep -q 'kliche-quote' "$programs/help-ru.html" &&
    grep -q 'Печать…' "$programs/help-ru.html" ||
    { echo "installer: help-ru.html is not the Russian help page" >&2; fault=1; }
  size="$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kliche' \
    /v EstimatedSize 2>/dev/null | tr -d '\r' | awk '$1 == "EstimatedSize" { print $3 }')"
  case "$size" in 0x[0-9a-fA-F]*) size=$((16#${size#0x})) ;; *) size="" ;; esac
  folder="$(du -sk --apparent-size "$programs" | cut -f1)"
  # The folder as NSIS counted it (each file rounded down to a KiB) and as du counts it.
  if [ -z "$size" ] || [ "$size" -lt $((folder * 9 / 10)) ] || [ "$size" -gt "$folder" ]; then
    echo "installer: Apps & features gives the size '${size}' KiB for a folder of $folder KiB" >&2
    fault=1
  fi
  return $fault
}

# Installs silently under Wine into a prefix of its own, checks what the installation put
# where, starts the program from the Start-menu entry's folder, and uninstalls.
checkInstaller() {
  local setup=$1 check="$wineprefix-install"
  say "installer: installing and uninstalling under Wine ($check)"
  rm -rf "$check"
  (
    local user docs programs menu
    freshWinePrefix "$check"
    programs="$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\\Programs\\Kliche")"
    menu="$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")"
    wine "$setup" /S && wineserver -w
    local fault=0
    for f in kliche.exe kliche-prices.exe kliche-quote.exe uninstall.exe platforms/qwindows.dll \
      Qt6Core.dll sample/Price.xlsx translations/qtbase_ru.qm help-ru.html \
      fonts/LiberationSerif-Regular.ttf fonts/LiberationSerif-Bold.ttf \
      fonts/LiberationSerif-Italic.ttf fonts/LiberationSerif-BoldItalic.ttf \
      fonts/LICENSE-Liberation.txt; do
      [ -f "$programs/$f" ] || { echo "installer: $programs/$f is missing" >&2; fault=1; }
    done
    [ -f "$menu/Клише.lnk" ] || { echo "installer: no Start-menu entry in $menu" >&2; fault=1; }
    # The installation brings every DLL it loads: kliche.exe starts from it (a missing DLL
    # stops it before main), and each DLL that a program, module or plug-in there imports is
    # in the installation folder or is Windows' own (in Wine's system folder, or an API set:
    # api-ms-*, ext-ms-*, never a file). The modules and plug-ins are loaded only on demand.
    timeout 120 wine "$programs/kliche.exe" --version >"$check/version.txt" 2>&1 ||
      { echo "installer: kliche.exe --version ended with $?: $(cat "$check/version.txt")" >&2
        fault=1; }
    local binary dll system32="$WINEPREFIX/drive_c/windows/system32"
    while IFS= read -r binary; do
      for dll in $($triplet-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }'); do
        case "${dll,,}" in api-ms-* | ext-ms-*) continue ;; esac
        [ -n "$(find "$programs" "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] || {
          echo "installer: ${binary#"$programs"/} loads $dll, neither installed nor Windows' own" >&2
          fault=1
        }
      done
    done < <(find "$programs" -type f \( -iname '*.exe' -o -iname '*.dll' \) | LC_ALL=C sort)
    checkHelpAndSize "$programs" "$menu" || fault=1
    # The entry starts the program in Documents: the folder is the shortcut's working folder.
    python3 - "$menu/Клише.lnk" "$user\\Documents" <<'PY' ||
import sys
link, folder = open(sys.argv[1], "rb").read(), sys.argv[2]
sys.exit(0 if folder.encode("utf-16-le") in link or folder.encode() in link else 1)
PY
      { echo "installer: the Start-menu entry does not start in Documents" >&2; fault=1; }
    cmp -s "$docs/Price.xlsx" "$root/sample/Price" ||
      { echo "installer: the sample is not in $docs" >&2; fault=1; }
    wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kliche' \
      /v UninstallString >/dev/null 2>&1 ||
      { echo "installer: no uninstaller in Apps & features" >&2; fault=1; }
    wine reg query 'HKCU\Software\Classes\.xlsx\OpenWithList\kliche.exe' >/dev/null 2>&1 ||
      { echo "installer: not offered under Open with for .xlsx" >&2; fault=1; }
    # Started as the shortcut starts it (in Documents), it reads the Price workbook there.
    (cd "$docs" && wine "$programs/kliche-prices.exe") >"$check/prices.txt" 2>&1 ||
      { echo "installer: kliche-prices in Documents did not read Price.xlsx" >&2; fault=1; }
    # kliche-quote writes the customer's page through its module, which it finds beside
    # itself with what the module loads, never along the PATH: one A4 page that reads the
    # quote it printed. (Wine's windows need an X display, as Qt's platform makes some; a
    # missing platform would stop Qt in a message box, which the time limit ends.)
    (cd "$docs" && timeout 120 xvfb-run -a wine "$programs/kliche-quote.exe" --prices Price.xlsx \
      --material magnesium --method etching --type stamping --thickness 4 --source file \
      --size 10,0x15,0 --bevel --milling --holes 3 --urgent weekdays \
      --pdf 'Расчет клише.pdf') >"$check/quote.txt" 2>"$check/quote.err" ||
      { echo "installer: kliche-quote --pdf failed: $(cat "$check/quote.err")" >&2; fault=1; }
    if [ -f "$docs/Расчет клише.pdf" ]; then
      pdfinfo "$docs/Расчет клише.pdf" | grep -q '^Page size: *595 x 842 pts (A4)' ||
        { echo "installer: the quote's PDF is no A4 page" >&2; fault=1; }
      pdfReads "$docs/Расчет клише.pdf" "$check/quote.txt" ||
        { echo "installer: the quote's PDF does not read as its quote" >&2; fault=1; }
      pdfHasBothWeights "$docs/Расчет клише.pdf" ||
        { echo "installer: the quote's PDF is not in both weights" >&2; fault=1; }
      rm -f "$docs/Расчет клише.pdf"
    else
      echo "installer: kliche-quote --pdf wrote no Расчет клише.pdf" >&2
      fault=1
    fi
    # A second installation leaves a shop's own workbook as it was.
    printf 'the shop\047s own' >"$docs/Price.xlsx"
    wine "$setup" /S && wineserver -w
    [ "$(cat "$docs/Price.xlsx")" = "the shop's own" ] ||
      { echo "installer: a second installation overwrote Price.xlsx" >&2; fault=1; }
    wine "$programs/uninstall.exe" /S && wineserver -w
    # The uninstaller copies itself to the temporary folder and ends there: wait for it.
    for _ in $(seq 1 30); do [ -e "$programs" ] || break; sleep 1; done
    [ ! -e "$programs" ] || { echo "installer: $programs is left after uninstalling" >&2; fault=1; }
    [ ! -e "$menu/Клише.lnk" ] || { echo "installer: the Start-menu entry is left" >&2; fault=1; }
    [ ! -e "$menu/Клише — справка.lnk" ] ||
      { echo "installer: the Start-menu help entry is left" >&2; fault=1; }
    [ -f "$docs/Price.xlsx" ] || { echo "installer: the uninstaller took Price.xlsx" >&2; fault=1; }
    wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kliche' \
      >/dev/null 2>&1 && { echo "installer: the Apps & features entry is left" >&2; fault=1; }
    wine reg query 'HKCU\Software\Classes\Applications\kliche.exe' >/dev/null 2>&1 &&
      { echo "installer: the Open with entry is left" >&2; fault=1; }
    wineserver -k || true
    exit $fault
  ) || {
    echo "windows.sh: the installer check under Wine failed" >&2
    exit 1
  }
  say "installer: installs, starts in Documents and uninstalls under Wine"
}

# shellcheck disable=SC2012 # the setup files are named by the build
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -gt 0 ] || wrongStep "$0" ""
  for step in "$@"; do
    case "$step" in
    installer) stepInstaller ;;
    uninstaller) stepUninstaller ;;
    installer-check) checkInstaller "$(ls "$root"/build/windows/kliche-*-setup.exe | tail -n 1)" ;;
    -h | --help) scriptUsage "$0" && exit 0 ;;
    *) wrongStep "$0" "$step" ;;
    esac
  done
fi
