# 64-bit Windows through Debian's mingw-w64 (posix threads: std::thread works), with the
# libraries that scripts/windows.sh cross-builds into its cache folder:
# $KLICHE_WINDOWS_CACHE, or ~/.cache/kliche/windows. The Windows presets (CMakePresets.json)
# and the library builds of scripts/windows.sh both use this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KLICHE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KLICHE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLICHE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KLICHE_MINGW_TRIPLET}-windres)

if(DEFINED ENV{KLICHE_WINDOWS_CACHE} AND NOT "$ENV{KLICHE_WINDOWS_CACHE}" STREQUAL "")
  set(KLICHE_WINDOWS_CACHE "$ENV{KLICHE_WINDOWS_CACHE}")
else()
  set(KLICHE_WINDOWS_CACHE "$ENV{HOME}/.cache/kliche/windows")
endif()
# minizip, expat and the test libraries; Qt.
set(KLICHE_WINDOWS_PREFIX "${KLICHE_WINDOWS_CACHE}/prefix")
set(KLICHE_WINDOWS_QT "${KLICHE_WINDOWS_CACHE}/qt6")

set(CMAKE_FIND_ROOT_PATH /usr/${KLICHE_MINGW_TRIPLET} ${KLICHE_WINDOWS_PREFIX} ${KLICHE_WINDOWS_QT})
# Kliche's own build looks for Qt and the other libraries there first; the libraries' builds
# (KLICHE_WINDOWS_LIBRARY_BUILD) do not, so that a library never finds an older build of itself.
if(NOT KLICHE_WINDOWS_LIBRARY_BUILD)
  list(APPEND CMAKE_PREFIX_PATH ${KLICHE_WINDOWS_QT} ${KLICHE_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks at the Windows libraries only, never at the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${KLICHE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${KLICHE_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
