#!/usr/bin/env bash
# The Windows build's groundwork: the libraries Kliche links, cross-built for 64-bit
# Windows with Debian's mingw-w64 compiler from Debian's own source packages, kept in a
# cache folder outside the repository so that only the first run pays for them.
#
# Usage: scripts/windows.sh [step...]
#
#   deps      install the Debian packages the cross-build needs (mingw-w64, Wine, NSIS, ...)
#   sources   add a deb-src entry if none is there, and fetch the source packages
#             qt6-base, zlib (for its contrib/minizip) and expat into the cache
#   qt        cross-build Qt (Core, Gui, Widgets, PrintSupport, Test, the windows
#             platform plugin) into <cache>/qt6
#   minizip   cross-build minizip (zlib's contrib/minizip) into <cache>/prefix
#   expat     cross-build expat into <cache>/prefix
#   cache     all of the above, in that order (the default)
#
# Not part of this script yet, and refused when asked for: building Kliche itself for
# Windows, running its tests under Wine, and writing the installer to build/windows/.
#
# The cache is ~/.cache/kliche/windows, or $KLICHE_WINDOWS_CACHE. Each built library
# leaves a stamp there; a later run finds the stamp and skips the build. Remove the stamp
# (<cache>/stamps/<step>) to build that library again. The builds run at the lowest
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
toolchain="$cache/mingw-w64.cmake"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

say() { printf '== %s\n' "$*"; }
stamped() { [ -f "$stamps/$1" ]; }
stamp() {
  mkdir -p "$stamps"
  date -u +%Y-%m-%dT%H:%M:%SZ >"$stamps/$1"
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
    wine wine64 nsis xvfb xauth fonts-liberation2
    cmake ninja-build pkg-config autoconf automake libtool make dpkg-dev
    qt6-base-dev qt6-base-dev-tools # the host tools (moc, rcc, uic) the cross-built Qt calls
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
  for p in qt6-base zlib expat; do
    if find "$src" -mindepth 1 -maxdepth 1 -type d -name "$p-*" | grep -q .; then
      say "sources: $p is in the cache ($(basename "$(sourceDir "$p")"))"
      continue
    fi
    fetchSource "$p"
  done
}

writeToolchain() {
  mkdir -p "$cache"
  cat >"$toolchain" <<EOF
# 64-bit Windows through Debian's mingw-w64 (posix threads: std::thread works).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet $prefix $qtprefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

stepQt() {
  if stamped qt; then
    say "qt: built before ($qtprefix)"
    return
  fi
  local source build log start
  source="$(sourceDir qt6-base)"
  build="$cache/build/qt6-base"
  log="$cache/qt-build.log"
  writeToolchain
  rm -rf "$build"
  mkdir -p "$build"
  say "qt: cross-building $(basename "$source") into $qtprefix (log: $log)"
  start=$(date +%s)
  # Debian's source has no 3rdparty/wintab, so tablet events stay off. Without OpenGL the
  # windows plugin draws through GDI and Direct2D; the host tools come from Debian's Qt.
  (
    cd "$build" &&
      nice -n 19 cmake -G Ninja "$source" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$qtprefix" \
      -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
      -DBUILD_SHARED_LIBS=ON \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_vulkan=OFF \
      -DFEATURE_icu=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DINPUT_opengl=no -DFEATURE_tabletevent=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
      -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF &&
      nice -n 19 cmake --build . --parallel "$jobs" &&
      nice -n 19 cmake --install .
  ) >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "windows.sh: the Qt build failed; the whole log is $log" >&2
    exit 1
  }
  stamp qt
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
  ) >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "windows.sh: the $name build failed; the whole log is $log" >&2
    exit 1
  }
}

stepMinizip() {
  if stamped minizip; then
    say "minizip: built before ($prefix)"
    return
  fi
  local source start
  # Debian's zlib source cannot make a Windows DLL (its win32/ folder is removed), so zlib
  # itself comes from libz-mingw-w64-dev; only contrib/minizip is built from the source.
  source="$(sourceDir zlib)/contrib/minizip"
  start=$(date +%s)
  say "minizip: cross-building from $source"
  # A Windows DLL may leave no symbol undefined: libtool builds only the static library
  # unless told that none is. That is a libtool flag, which the compiler configure tries
  # would refuse, so it goes to make only.
  autotoolsBuild minizip "$source" "$cache/minizip-build.log" \
    CPPFLAGS="-I/usr/$triplet/include" LDFLAGS="-L/usr/$triplet/lib" \
    -- LDFLAGS="-L/usr/$triplet/lib -no-undefined"
  stamp minizip
  say "minizip: built in $(($(date +%s) - start)) s"
}

stepExpat() {
  if stamped expat; then
    say "expat: built before ($prefix)"
    return
  fi
  local source start
  source="$(sourceDir expat)/expat" # the Debian package holds the library one folder down
  start=$(date +%s)
  say "expat: cross-building $(basename "$(sourceDir expat)")"
  # Its CMake build stops at a preprocessor test that one of Debian's patches adds; the
  # autotools build does not meet it.
  autotoolsBuild expat "$source" "$cache/expat-build.log" \
    --without-docbook --without-examples --without-tests --without-xmlwf
  stamp expat
  say "expat: built in $(($(date +%s) - start)) s"
}

notYet() {
  echo "windows.sh: '$1' is not part of this script yet: it builds only the cached libraries" >&2
  echo "(steps: deps sources qt minizip expat cache)" >&2
  exit 2
}

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(cache)
for step in "${steps[@]}"; do
  case "$step" in
  deps) stepDeps ;;
  sources) stepSources ;;
  qt) stepQt ;;
  minizip) stepMinizip ;;
  expat) stepExpat ;;
  cache)
    stepDeps
    stepSources
    stepQt
    stepMinizip
    stepExpat
    ;;
  build | test | installer) notYet "$step" ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' && exit 0 ;;
  *)
    echo "windows.sh: unknown step '$step'; see scripts/windows.sh --help" >&2
    exit 2
    ;;
  esac
done
