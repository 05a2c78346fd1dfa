#!/usr/bin/env bash
# What the scripts of Kliche's Windows build share, sourced by each of them and by
# scripts/windows.sh: the settings (the cache folder, how many compilers run at once, where
# the cross-built libraries are), the Wine prefix and the command that runs a Windows program
# of the build, the one X display and Wine server of a step under Wine, and the checks of a
# PDF page (its words, both weights) that the tests and the installer's check both make.
# The scripts that source it use the settings it makes.
# shellcheck disable=SC2034
[ -z "${klicheWindowsCommon:-}" ] || return 0
klicheWindowsCommon=1
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cache="${KLICHE_WINDOWS_CACHE:-$HOME/.cache/kliche/windows}"
jobs="${KLICHE_WINDOWS_JOBS:-$(nproc)}"
triplet=x86_64-w64-mingw32
src="$cache/src"
stamps="$cache/stamps"
prefix="$cache/prefix" # minizip, expat
qtprefix="$cache/qt6"
# The toolchain of every cross-build, Kliche's (the windows presets) and its libraries';
# it finds the cache through KLICHE_WINDOWS_CACHE.
toolchain="$root/cmake/mingw-w64.cmake"
export KLICHE_WINDOWS_CACHE="$cache"

say() { printf '== %s\n' "$*"; }

# The usage at the head of the script $1 (its comment, up to `set -euo`), as --help prints it.
scriptUsage() { sed -n '2,/^set -euo/p' "$1" | sed '$d' | sed 's/^# \{0,1\}//'; }
# A script of scripts/windows/ run alone with no step, or one not of its job ($2): its usage.
wrongStep() {
  if [ -n "$2" ]; then
    echo "$(basename "$1"): unknown step '$2'" >&2
  else
    echo "$(basename "$1"): no step given" >&2
  fi
  scriptUsage "$1" >&2
  exit 2
}

# Where the Windows build of Kliche goes, and what runs its programs here: Wine with a
# prefix of its own (never the user's ~/.wine), the DLLs found through WINEPATH.
winbuild="$root/build/windows-release"
# KLICHE_WINE_PREFIX: another prefix for the tests, so that two trees can test at once; the
# installer's checks make their new prefixes beside it, under its name.
wineprefix="${KLICHE_WINE_PREFIX:-$cache/wineprefix}"
gccdlls="$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")"
# shellcheck disable=SC1003 # the backslash is tr's
dllSearchPath() {
  local dir out=""
  for dir in "$qtprefix/bin" "$prefix/bin" "/usr/$triplet/lib" "$gccdlls"; do
    out+="${out:+;}$(printf 'Z:%s' "$dir" | tr / '\\')"
  done
  printf '%s\n' "$out"
}

# The command CMake and CTest put before every Windows program they run.
writeWineRunner() {
  mkdir -p "$winbuild"
  cat >"$winbuild/wine-run" <<EOF
#!/bin/sh
# Runs a Windows program of this build under Wine (written by scripts/windows.sh).
export WINEPREFIX='$wineprefix'
export WINEPATH='$(dllSearchPath)'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
# An American user's settings, as the Linux tools compared with these run under, in a
# locale whose file names are UTF-8: under C, which is all a machine may have, Wine writes
# no Cyrillic file name. The locale is the build's own (test-locales).
export LOCPATH='$winbuild/test-locales' LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
exec wine "\$@"
EOF
  chmod +x "$winbuild/wine-run"
}

# The Wine prefix the tests run in, made once: Windows' own fonts are not there, so the
# design's Times New Roman is Liberation Serif (fonts-liberation2), whose letters have
# the same widths, as they are for the screenshots.
prepareWine() {
  if [ -f "$wineprefix/kliche-fonts" ]; then return; fi
  say "wine: making the prefix $wineprefix"
  (
    # Wine links Documents and the like to $HOME: a home of its own keeps the tests' files
    # out of the real one.
    mkdir -p "$cache/wine-home"
    export HOME="$cache/wine-home" WINEPREFIX="$wineprefix" WINEDEBUG=-all \
      WINEDLLOVERRIDES='mscoree,mshtml='
    wineboot -i &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' \
        /d 'Liberation Serif' /f &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Arial' \
        /d 'Liberation Sans' /f &&
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' \
        /d 'Liberation Mono' /f &&
      wineserver -w
  ) >"$wineprefix.log" 2>&1 || {
    tail -n 20 "$wineprefix.log" >&2
    echo "windows.sh: the Wine prefix could not be made; the log is $wineprefix.log" >&2
    exit 1
  }
  touch "$wineprefix/kliche-fonts"
}

# One X display and one Wine server for everything the test step runs under Wine, so that
# every program of the step finds the same server and the same desktop:
# - The desktop is made by the first program of a server, on that program's display, and
#   kept while the server lives, 3 seconds past its last program. A window opened in that
#   time from another display, after a program that had none (the JSON comparison ran
#   without one, the window check on an Xvfb of its own), never shows there: the window
#   check waited 120 s for it. So the display is made first, every program runs on it, and
#   the prefix is booted on it before the first test.
# - A server left to itself ends and starts again between programs; a program that starts
#   as it ends loses it ("wine client error:0: recvmsg: Connection reset by peer", seen
#   once in the GUI tests). Started persistent (wineserver -p), it stays until the step
#   ends it.
# - Xvfb chooses a free display itself (-displayfd), where xvfb-run -a guesses one from the
#   lock files and may lose it to another run starting at the same moment.
# - Two runs on one prefix would share its server and its desktop: the second waits for the
#   first (KLICHE_WINE_PREFIX gives a tree a prefix of its own).
wineSession=0
xvfbPid=""
# shellcheck disable=SC2155 # the display is read from a file just written
startWineSession() {
  [ "$wineSession" = 1 ] && return
  prepareWine
  writeWineRunner
  exec {wineLock}>"$wineprefix.lock"
  if ! flock -n "$wineLock"; then
    say "wine: another run uses the prefix $wineprefix; waiting for it"
    flock "$wineLock"
  fi
  wineSession=1
  trap endWineSession EXIT
  local displayFile="$winbuild/xvfb.display"
  rm -f "$displayFile"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$displayFile" \
    >"$winbuild/xvfb.log" 2>&1 &
  xvfbPid=$!
  for _ in $(seq 1 300); do
    [ -s "$displayFile" ] && break
    kill -0 "$xvfbPid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$displayFile" ]; then
    cat "$winbuild/xvfb.log" >&2
    echo "windows.sh: Xvfb did not start; its log is above" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$displayFile")"
  # A server of an earlier run that did not end (killed with its step) goes first.
  WINEPREFIX="$wineprefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$wineprefix" wineserver -w
  WINEPREFIX="$wineprefix" wineserver -p
  say "wine: one server for the step, on display $DISPLAY; booting the prefix"
  HOME="$cache/wine-home" "$winbuild/wine-run" wineboot >"$winbuild/wineboot.log" 2>&1 || {
    cat "$winbuild/wineboot.log" >&2
    echo "windows.sh: the Wine prefix $wineprefix did not boot" >&2
    exit 1
  }
}

endWineSession() {
  [ "$wineSession" = 1 ] || return 0
  wineSession=0
  WINEPREFIX="$wineprefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$wineprefix" wineserver -w 2>/dev/null || true
  if [ -n "$xvfbPid" ]; then
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
    xvfbPid=""
  fi
  unset DISPLAY
  flock -u "$wineLock"
}

# The steps after the build need it: a clear word instead of a missing program's failure.
needWindowsBuild() {
  if [ ! -f "$winbuild/src/app/kliche.exe" ]; then
    echo "windows.sh: no Windows build in $winbuild; run: scripts/windows.sh build" >&2
    exit 1
  fi
}

# Whether the words of the PDF page $1 (pdftotext -layout) are those of the text file $2,
# compared as the tests compare them (src/testing/pdf_text.cpp: wordsOf): every run of
# blanks, the no-break spaces that group thousands included, is one space.
pdfReads() {
  python3 - "$1" "$2" <<'PY'
import re, subprocess, sys
pdf, expected = sys.argv[1], sys.argv[2]
def words(text):
    return re.sub(r"[ \n\t\f\r\u202f\u00a0]+", " ", text).strip(" ")
shown = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"],
                       capture_output=True, check=True).stdout.decode("utf-8")
want = words(open(expected, encoding="utf-8").read())
if words(shown) != want:
    print(f"{pdf} reads:\n{words(shown)}\ninstead of:\n{want}", file=sys.stderr)
    sys.exit(1)
PY
}

# Whether the PDF $1 embeds both weights of its text: a regular face and a bold one
# (pdffonts). Qt's GDI font engine under Wine embedded Liberation Sans Bold alone, and every
# line printed bold (src/app/system_fonts.h). A face is bold by its name ("Arial-BoldMT"),
# or by the weight Qt's DirectWrite engine puts in it ("LiberationSans-0-700").
pdfHasBothWeights() {
  pdffonts "$1" | awk '
    NR > 2 { name = $1; sub(/^[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]\+/, "", name)
             if (tolower(name) ~ /bold/ || name ~ /-[0-9]+-[6-9][0-9][0-9]$/) bold = 1
             else regular = 1 }
    END { exit !(bold && regular) }' && return 0
  echo "$1 embeds no regular and bold face pair:" >&2
  pdffonts "$1" >&2
  return 1
}
