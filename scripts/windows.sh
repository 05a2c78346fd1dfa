#!/usr/bin/env bash
# Kliche for Windows, built on Debian: the libraries it links cross-built for 64-bit
# Windows with Debian's mingw-w64 compiler from Debian's own source packages, kept in a
# cache folder outside the repository so that only the first run pays for them; Kliche
# itself cross-built, tested under Wine, and packed into a per-user installer.
#
# Usage: scripts/windows.sh [step...]
#
#   deps       install the Debian packages the cross-build needs (mingw-w64, Wine, NSIS, ...)
#   sources    add a deb-src entry if none is there, and fetch the source packages
#              qt6-base, zlib (for its contrib/minizip), expat, libzip and libxlsxwriter
#   qt         cross-build Qt (Core, Gui, Widgets, PrintSupport, Test, the windows
#              platform plugin) into <cache>/qt6
#   minizip    cross-build minizip (zlib's contrib/minizip) into <cache>/prefix
#   expat      cross-build expat into <cache>/prefix
#   testlibs   cross-build what only the tests link: GoogleTest, libzip, libxlsxwriter
#   cache      all of the above, in that order
#   build      build Kliche for Windows in build/windows-release
#   test       run its tests under Wine and Xvfb (KLICHE_WINDOWS_QUICK=1: without the
#              random user's million actions), compare the tools' JSON with the Linux
#              tools' (json), and price an order in the window under Wine (window)
#   installer  write build/windows/kliche-<version>-setup.exe and install, start and
#              uninstall it under Wine, and check that the uninstaller removes only what
#              it installed (uninstaller), the help and size it gives, and the design's
#              font in a new prefix without Times New Roman
#   uninstaller  the installer's folder rules under Wine, on stand-ins for the programs
#              (needs no cross-built Qt): a folder holding other files is refused, and the
#              uninstaller leaves the user's files and folders
#   all        cache, build, test and installer (the default)
#
# The cache is ~/.cache/kliche/windows, or $KLICHE_WINDOWS_CACHE. Each built library
# leaves a stamp there with the options it was built with; a later run finds the stamp and
# skips the build, unless the step's options have changed. Remove the stamp
# (<cache>/stamps/<step>) to build that library again. Kliche itself is built through the
# windows presets of CMakePresets.json with the toolchain cmake/mingw-w64.cmake. The builds run at the lowest
# priority; KLICHE_WINDOWS_JOBS sets how many compilers run at once (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

say() { printf '== %s\n' "$*"; }
# A library's stamp records the options it was built with (its second argument): a stamp
# with other options is no stamp, and the library is built again. A stamp written before
# stamps held their options (a date alone) is taken as it is and given them.
stamped() {
  local file="$stamps/$1" recorded
  [ -f "$file" ] || return 1
  recorded="$(sed -n 's/^options: //p' "$file")"
  if [ -z "$recorded" ] && [ "$(wc -l <"$file")" -le 1 ]; then
    stamp "$1" "$2"
    return 0
  fi
  if [ "$recorded" != "$2" ]; then
    say "$1: built before with other options; building it again"
    return 1
  fi
}
stamp() {
  mkdir -p "$stamps"
  printf '%s\noptions: %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$2" >"$stamps/$1"
}
# The source folder apt-get source unpacked for a package (its name carries the version).
sourceDir() {
  local dir
  dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1)"
  if [ -z "$dir" ]; then
    echo "windows.sh: no source of $1 in $src; run: scripts/windows.sh sources" >&2
    exit 1
  fi
  printf '%s\n' "$dir"
}

stepDeps() {
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools libz-mingw-w64-dev
    wine wine64 nsis xvfb xauth fonts-liberation2 xdotool xclip python3 poppler-utils
    groff-base # the Russian help page, from the manual pages
    cmake ninja-build pkg-config autoconf automake libtool make dpkg-dev
    qt6-base-dev qt6-base-dev-tools # the host tools (moc, rcc, uic) the cross-built Qt calls
    qt6-translations-l10n # qtbase_ru.qm for the installer when the cross-built Qt has none
  )
  local missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    say "deps: every package is installed"
    return
  fi
  say "deps: installing ${missing[*]}"
  # An install cut off part way leaves dpkg half done, and apt then refuses everything.
  if [ -n "$($sudo dpkg --audit 2>/dev/null)" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo dpkg --configure -a || $sudo apt-get -f install -y -qq
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src line for the suites the binary packages come from. Debian 12
# lists them in deb822 form in debian.sources; a separate file adds the same suites as
# sources, so the system's own file stays as it was.
addDebSrc() {
  local list=/etc/apt/sources.list.d/kliche-deb-src.sources
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  say "sources: adding $list"
  $sudo tee "$list" >/dev/null <<'EOF'
# Added by Kliche's scripts/windows.sh: apt-get source fetches the libraries it cross-builds.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
}

# The newest version the archive lists, or, when a mirror lacks its files, the next one.
fetchSource() {
  local version
  for version in $(apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -u -r -V); do
    say "sources: fetching $1 $version"
    if (cd "$src" && apt-get source -qq "$1=$version"); then
      return
    fi
  done
  echo "windows.sh: no version of the source package $1 could be fetched" >&2
  exit 1
}

stepSources() {
  addDebSrc
  mkdir -p "$src"
  local p
  for p in qt6-base zlib expat libzip libxlsxwriter; do
    if find "$src" -mindepth 1 -maxdepth 1 -type d -name "$p-*" | grep -q .; then
      say "sources: $p is in the cache ($(basename "$(sourceDir "$p")"))"
      continue
    fi
    fetchSource "$p"
  done
}

# A library's cross-build failed: the end of its log, and where the whole log is.
libraryBuildFailed() {
  tail -n 40 "$2" >&2
  echo "windows.sh: the $1 build failed; the whole log is $2" >&2
  exit 1
}

# Qt's options. Debian's source has no 3rdparty/wintab, so tablet events stay off. Without
# OpenGL the windows plugin draws through GDI and Direct2D; the host tools come from
# Debian's Qt.
qtOptions=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DINPUT_opengl=no -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
)
stepQt() {
  if stamped qt "${qtOptions[*]}"; then
    say "qt: built before ($qtprefix)"
    return
  fi
  local source build log start
  source="$(sourceDir qt6-base)"
  build="$cache/build/qt6-base"
  log="$cache/qt-build.log"
  rm -rf "$build"
  mkdir -p "$build"
  say "qt: cross-building $(basename "$source") into $qtprefix (log: $log)"
  start=$(date +%s)
  (
    cd "$build" &&
      nice -n 19 cmake -G Ninja "$source" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKLICHE_WINDOWS_LIBRARY_BUILD=ON \
      -DCMAKE_INSTALL_PREFIX="$qtprefix" "${qtOptions[@]}" &&
      nice -n 19 cmake --build . --parallel "$jobs" &&
      nice -n 19 cmake --install .
  ) >"$log" 2>&1 || libraryBuildFailed Qt "$log"
  stamp qt "${qtOptions[*]}"
  say "qt: built in $(($(date +%s) - start)) s; $(du -sh "$qtprefix" | cut -f1) in $(find "$qtprefix" -type f | wc -l) files"
}

# Autotools cross-builds into the shared prefix. Arguments after the log: configure's,
# then "--", then make's. (The steps are chained with &&: errexit does not reach into
# a subshell whose failure is handled.)
autotoolsBuild() {
  local name=$1 source=$2 log=$3
  shift 3
  local configureArgs=() makeArgs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    configureArgs+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  makeArgs=("$@")
  (
    cd "$source" &&
      { [ -x configure ] || nice -n 19 autoreconf -fi; } &&
      nice -n 19 ./configure --host=$triplet --prefix="$prefix" \
        CC=$triplet-gcc-posix "${configureArgs[@]}" &&
      nice -n 19 make -j"$jobs" "${makeArgs[@]}" &&
      nice -n 19 make install "${makeArgs[@]}"
  ) >"$log" 2>&1 || libraryBuildFailed "$name" "$log"
}

# A Windows DLL may leave no symbol undefined: libtool builds only the static library
# unless told that none is. That is a libtool flag, which the compiler configure tries
# would refuse, so it goes to make only (after the "--").
minizipOptions=(CPPFLAGS="-I/usr/$triplet/include" LDFLAGS="-L/usr/$triplet/lib"
  -- LDFLAGS="-L/usr/$triplet/lib -no-undefined")
stepMinizip() {
  if stamped minizip "${minizipOptions[*]}"; then
    say "minizip: built before ($prefix)"
    return
  fi
  local source start
  # Debian's zlib source cannot make a Windows DLL (its win32/ folder is removed), so zlib
  # itself comes from libz-mingw-w64-dev; only contrib/minizip is built from the source.
  source="$(sourceDir zlib)/contrib/minizip"
  start=$(date +%s)
  say "minizip: cross-building from $source"
  autotoolsBuild minizip "$source" "$cache/minizip-build.log" "${minizipOptions[@]}"
  stamp minizip "${minizipOptions[*]}"
  say "minizip: built in $(($(date +%s) - start)) s"
}

# Its CMake build stops at a preprocessor test that one of Debian's patches adds; the
# autotools build does not meet it.
expatOptions=(--without-docbook --without-examples --without-tests --without-xmlwf)
stepExpat() {
  if stamped expat "${expatOptions[*]}"; then
    say "expat: built before ($prefix)"
    return
  fi
  local source start
  source="$(sourceDir expat)/expat" # the Debian package holds the library one folder down
  start=$(date +%s)
  say "expat: cross-building $(basename "$(sourceDir expat)")"
  autotoolsBuild expat "$source" "$cache/expat-build.log" "${expatOptions[@]}"
  stamp expat "${expatOptions[*]}"
  say "expat: built in $(($(date +%s) - start)) s"
}

# A CMake cross-build into the shared prefix: name, source folder, then CMake's options.
cmakeBuild() {
  local name=$1 source=$2 build="$cache/build/$1" log="$cache/$1-build.log"
  shift 2
  rm -rf "$build"
  mkdir -p "$build"
  (
    nice -n 19 cmake -G Ninja -S "$source" -B "$build" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKLICHE_WINDOWS_LIBRARY_BUILD=ON \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
      nice -n 19 cmake --build "$build" --parallel "$jobs" &&
      cmake --install "$build"
  ) >"$log" 2>&1 || libraryBuildFailed "$name" "$log"
}

# What only the tests link: GoogleTest (from Debian's googletest package, which is its
# source), libzip (damaged archives) and libxlsxwriter (workbooks written by a real writer).
googletestOptions=(-DBUILD_SHARED_LIBS=OFF)
libzipOptions=(-DBUILD_SHARED_LIBS=ON
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF
  -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF
  -DBUILD_DOC=OFF)
# With its own copy of minizip: the one in the prefix is Kliche's reader's.
libxlsxwriterOptions=(-DBUILD_SHARED_LIBS=ON)
testlibsOptions() {
  printf 'googletest %s; libzip %s; libxlsxwriter %s' "${googletestOptions[*]}" \
    "${libzipOptions[*]}" "${libxlsxwriterOptions[*]}"
}
stepTestlibs() {
  if stamped testlibs "$(testlibsOptions)"; then
    say "testlibs: built before ($prefix)"
    return
  fi
  local start
  start=$(date +%s)
  say "testlibs: cross-building googletest, libzip and libxlsxwriter"
  cmakeBuild googletest /usr/src/googletest "${googletestOptions[@]}"
  cmakeBuild libzip "$(sourceDir libzip)" "${libzipOptions[@]}"
  cmakeBuild libxlsxwriter "$(sourceDir libxlsxwriter)" "${libxlsxwriterOptions[@]}"
  stamp testlibs "$(testlibsOptions)"
  say "testlibs: built in $(($(date +%s) - start)) s"
}

# Where the Windows build of Kliche goes, and what runs its programs here: Wine with a
# prefix of its own (never the user's ~/.wine), the DLLs found through WINEPATH.
winbuild="$root/build/windows-release"
# KLICHE_WINE_PREFIX: another prefix for the tests, so that two trees can test at once; the
# installer's checks make their new prefixes beside it, under its name.
wineprefix="${KLICHE_WINE_PREFIX:-$cache/wineprefix}"
gccdlls="$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")"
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

stepBuild() {
  local start log="$winbuild/build.log"
  start=$(date +%s)
  writeWineRunner
  say "build: Kliche for Windows in $winbuild (log: $log)"
  (
    # The windows presets (CMakePresets.json) hold the build's options; a build by hand is
    # cmake --preset windows && cmake --build --preset windows && ctest --preset windows.
    cd "$root" &&
      nice -n 19 cmake --preset windows \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache &&
      CCACHE_BASEDIR="$root" nice -n 19 cmake --build --preset windows --parallel "$jobs"
  ) >"$log" 2>&1 || {
    grep -E -B2 -A12 'error|Error' "$log" | head -n 80 >&2
    echo "windows.sh: the Windows build of Kliche failed; the whole log is $log" >&2
    exit 1
  }
  say "build: done in $(($(date +%s) - start)) s"
}

# The Linux kliche-prices and kliche-quote that the Windows ones are compared with: those of
# the release build, built there if they are not, with the test locales they run in (the
# Wine prefix's number settings are English (United States)).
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
# The steps after the build need it: a clear word instead of a missing program's failure.
needWindowsBuild() {
  if [ ! -f "$winbuild/src/app/kliche.exe" ]; then
    echo "windows.sh: no Windows build in $winbuild; run: scripts/windows.sh build" >&2
    exit 1
  fi
}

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

# kliche.exe under Wine and Xvfb, an order clicked in as a user does (scripts/windows-window.sh).
stepWindow() {
  needWindowsBuild
  linuxTools
  startWineSession
  mkdir -p "$root/build/windows"
  "$root/scripts/windows-window.sh" "$winbuild" "$root/build/release" \
    "$root/build/windows/kliche-window.png"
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

# The DLLs a Windows program or library loads, found where the build found them, and the
# ones those load in turn; the system's own DLLs are not among the search folders.
dllsOf() {
  local pending=("$@") seen=" " file dll dir found
  while [ ${#pending[@]} -gt 0 ]; do
    file="${pending[0]}"
    pending=("${pending[@]:1}")
    for dll in $($triplet-objdump -p "$file" | awk '/DLL Name:/ { print $3 }'); do
      case "$seen" in *" $dll "*) continue ;; esac
      seen+="$dll "
      found=""
      for dir in "$qtprefix/bin" "$prefix/bin" "/usr/$triplet/lib" "$gccdlls"; do
        if [ -f "$dir/$dll" ]; then found="$dir/$dll"; break; fi
      done
      [ -n "$found" ] || continue
      printf '%s\n' "$found"
      pending+=("$found")
    done
  done
}

stepInstaller() {
  local start stage="$winbuild/stage" version setup
  needWindowsBuild
  start=$(date +%s)
  version="$(sed -n 's/^project(kliche VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
  setup="$root/build/windows/kliche-$version-setup.exe"
  say "installer: staging the programs in $stage"
  rm -rf "$stage"
  mkdir -p "$stage/platforms" "$stage/styles" "$root/build/windows"
  local program plugin
  for program in kliche kliche-prices kliche-quote; do
    cp "$(find "$winbuild/src" -name "$program.exe" | head -n 1)" "$stage/"
  done
  # Qt looks for its plugins in the program's own folder: the windows platform and the
  # Windows styles, whose palette the classic look starts from.
  # The modules loaded when the user prints or kliche-quote writes a PDF, beside the
  # programs that look for them there.
  cp "$winbuild/src/quotepage/kliche-print.dll" "$winbuild/src/quotepage/kliche-quote-pdf.dll" \
    "$stage/"
  cp "$qtprefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  # Qt's own dialogs in Russian: Qt looks for its translations in "translations" beside
  # the program. A .qm file is the same on every system.
  mkdir -p "$stage/translations"
  if [ -f "$qtprefix/translations/qtbase_ru.qm" ]; then
    cp "$qtprefix/translations/qtbase_ru.qm" "$stage/translations/"
  else
    cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
  fi
  for plugin in "$qtprefix"/plugins/styles/*.dll; do
    [ -f "$plugin" ] && cp "$plugin" "$stage/styles/"
  done
  dllsOf "$stage"/*.exe "$stage"/kliche-*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll |
    sort -u |
    while IFS= read -r dll; do cp "$dll" "$stage/"; done
  $triplet-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
  cp "$root/README.md" "$stage/README.md"
  stageFontsAndHelp "$stage"
  say "installer: makensis"
  makeInstaller "$stage" "$version" "$winbuild/generated/windows/kliche.ico" "$setup" "$winbuild"
  say "installer: $setup ($(du -h "$setup" | cut -f1)) in $(($(date +%s) - start)) s"
  checkInstaller "$setup"
  checkUninstallerKeepsUserFiles "$setup"
  checkDesignFontsWithoutReplacement
}

# What the installation holds besides the programs: Liberation Serif with its licence, for
# a system without Times New Roman (src/app/system_fonts.h), as the build put it beside
# kliche.exe; the Russian help page the build made from the Russian manual pages
# (cmake/WindowsHelp.cmake).
stageFontsAndHelp() {
  local stage=$1
  mkdir -p "$stage/fonts"
  cp "$winbuild/src/app/fonts/"* "$stage/fonts/"
  cp "$winbuild/generated/windows/help-ru.html" "$stage/help-ru.html"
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

# The stage's files one by one, as NSIS lines: the installer writes exactly these and the
# uninstaller deletes exactly these, then each folder only if that leaves it empty. Nothing
# else in the installation folder is ever touched.
writeFileLists() {
  local stage=$1 install=$2 uninstall=$3 dir rel win file
  : >"$install"
  : >"$uninstall"
  while IFS= read -r dir; do
    rel="${dir#"$stage"}"
    rel="${rel#/}"
    win="${rel//\//\\}"
    printf '  SetOutPath "$INSTDIR%s"\n' "${win:+\\$win}" >>"$install"
    while IFS= read -r file; do
      printf '  File "%s"\n' "${file//\$/\$\$}" >>"$install"
      file="${file##*/}"
      printf '  Delete "$INSTDIR%s\\%s"\n' "${win:+\\$win}" "${file//\$/\$\$}" >>"$uninstall"
    done < <(find "$dir" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort)
  done < <(find "$stage" -type d | LC_ALL=C sort)
  # Deepest folders first; the installation folder itself is the script's to remove.
  while IFS= read -r dir; do
    rel="${dir#"$stage"/}"
    printf '  RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}" >>"$uninstall"
  done < <(find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r)
}

# makeInstaller STAGE VERSION ICON SETUP WORKDIR: the installer of the programs in STAGE.
makeInstaller() {
  local stage=$1 version=$2 icon=$3 setup=$4 work=$5
  writeFileLists "$stage" "$work/install-files.nsh" "$work/uninstall-files.nsh"
  makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DSTAGE="$stage" -DSAMPLE="$root/sample/Price" \
    -DICON="$icon" -DOUTFILE="$setup" \
    -DINSTALLFILES="$work/install-files.nsh" -DUNINSTALLFILES="$work/uninstall-files.nsh" \
    "$root/data/windows/kliche.nsi" >"$work/makensis.log" 2>&1 || {
    cat "$work/makensis.log" >&2
    echo "windows.sh: makensis failed" >&2
    exit 1
  }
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
  local work="$root/build/windows/uninstaller-check" stage
  stage="$work/stage"
  rm -rf "$work"
  mkdir -p "$stage/platforms" "$stage/styles"
  for f in kliche.exe kliche-prices.exe kliche-quote.exe Qt6Core.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll README.md; do
    printf 'stand-in for %s\n' "$f" >"$stage/$f"
  done
  python3 "$root/data/windows/png_to_ico.py" "$work/kliche.ico" "$root/data/icons/kliche-48.png"
  makeInstaller "$stage" 0.0 "$work/kliche.ico" "$work/kliche-check-setup.exe" "$work"
  checkUninstallerKeepsUserFiles "$work/kliche-check-setup.exe"
}

# Makes and boots the Wine prefix DIR for the caller's subshell and sets `user` (the Windows
# profile folder) and `docs` (its Documents, as a Linux path). Wine links Documents to $HOME:
# a home of its own keeps the sample out of the real one.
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


steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(all)
for step in "${steps[@]}"; do
  case "$step" in
  deps) stepDeps ;;
  sources) stepSources ;;
  qt) stepQt ;;
  minizip) stepMinizip ;;
  expat) stepExpat ;;
  testlibs) stepTestlibs ;;
  cache)
    stepDeps
    stepSources
    stepQt
    stepMinizip
    stepExpat
    stepTestlibs
    ;;
  all)
    stepDeps
    stepSources
    stepQt
    stepMinizip
    stepExpat
    stepTestlibs
    stepBuild
    stepTest
    stepInstaller
    ;;
  build) stepBuild ;;
  test) stepTest ;;
  json) compareJson ;;
  window) stepWindow ;;
  installer) stepInstaller ;;
  uninstaller) stepUninstaller ;;
  installer-check) checkInstaller "$(ls "$root"/build/windows/kliche-*-setup.exe | tail -n 1)" ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' && exit 0 ;;
  *)
    echo "windows.sh: unknown step '$step'; see scripts/windows.sh --help" >&2
    exit 2
    ;;
  esac
done
