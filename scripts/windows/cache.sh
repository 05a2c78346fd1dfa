#!/usr/bin/env bash
# The library cache of Kliche's Windows build: the Debian packages the cross-build needs, the
# source packages, and the libraries Kliche links cross-built from them for 64-bit Windows
# into the cache folder (~/.cache/kliche/windows, or $KLICHE_WINDOWS_CACHE). Each built
# library leaves a stamp there (<cache>/stamps/<step>) with the options it was built with; a
# later run finds the stamp and skips the build, unless the step's options have changed.
#
# Usage: scripts/windows/cache.sh step...
#
#   deps       install the Debian packages the cross-build needs (mingw-w64, Wine, NSIS, ...)
#   sources    add a deb-src entry if none is there, and fetch the source packages
#   qt         cross-build Qt into <cache>/qt6
#   minizip    cross-build minizip (zlib's contrib/minizip) into <cache>/prefix
#   expat      cross-build expat into <cache>/prefix
#   testlibs   cross-build what only the tests link: GoogleTest, libzip, libxlsxwriter
#   cache      all of the above, in that order
#
# scripts/windows.sh runs these steps too (scripts/windows.sh --help says more of each).
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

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

# The whole cache, each library in the order the later ones need them.
stepCache() {
  stepDeps
  stepSources
  stepQt
  stepMinizip
  stepExpat
  stepTestlibs
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -gt 0 ] || wrongStep "$0" ""
  for step in "$@"; do
    case "$step" in
    deps) stepDeps ;;
    sources) stepSources ;;
    qt) stepQt ;;
    minizip) stepMinizip ;;
    expat) stepExpat ;;
    testlibs) stepTestlibs ;;
    cache) stepCache ;;
    -h | --help) scriptUsage "$0" && exit 0 ;;
    *) wrongStep "$0" "$step" ;;
    esac
  done
fi
