#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kliche need,
# but only those that are missing. Works as root or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  ccache # scripts/test.sh: the sanitizer tree takes the test code the optimised tree compiled
  qt6-base-dev fonts-liberation2
  qt6-translations-l10n # Qt's own dialogs in Russian (a dependency of the package)
  libminizip-dev libexpat1-dev
  libzip-dev # only the tests: they write damaged archives with it
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils # the tests read the quote's PDF page back (pdftotext, pdfinfo)
  clang libclang-rt-14-dev clang-format
  libxlsxwriter-dev python3-openpyxl
  xvfb xauth valgrind locales
  # scripts/screen-reader-check.sh: the screen reader, a window manager and the user's hand
  orca at-spi2-core speech-dispatcher openbox xdotool x11-utils
  dpkg-dev file lintian desktop-file-utils appstream man-db
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(hyperfine time)
fi
# What scripts/check-package.sh installs the package beside: a spreadsheet program that must
# stay the default for workbooks, and the desktop's own tools that say which program is.
if [ "${1:-}" = "--package-check" ]; then
  packages+=(libreoffice-calc xdg-utils libglib2.0-bin)
fi
# The programs that write the committed .xls fixtures (src/prices/tests/fixtures/make_xls_fixtures.py).
if [ "${1:-}" = "--xls-fixtures" ]; then
  packages+=(gnumeric libreoffice-calc-nogui)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
# An install cut off part way (a killed run, a machine restarted) leaves dpkg half done, and
# apt then refuses everything until the packages are configured (or their dependencies
# fetched, for one unpacked without them).
if [ -n "$($sudo dpkg --audit 2>/dev/null)" ]; then
  DEBIAN_FRONTEND=noninteractive $sudo dpkg --configure -a || $sudo apt-get -f install -y -qq
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
