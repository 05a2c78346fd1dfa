# What `cmake --install` puts in the Windows installation, all in one folder (the
# installer, cpack -G NSIS, packs exactly this; cmake/WindowsInstaller.cmake): the three
# programs and their two modules (src/quotepage), the Qt plug-ins Qt looks for beside the
# programs (the windows platform; the Windows style, whose palette the classic look starts
# from), the Russian translation of Qt's own dialogs, Liberation Serif with its licence for a
# system without Times New Roman (src/app/system_fonts.h), the Russian help page, the README
# and the sample; and every DLL these load from Qt, the other libraries and the MinGW run-time
# (cmake/windows_dlls.cmake). `cmake --install --strip`, and cpack, strip them all.
install(TARGETS kliche kliche-prices kliche-quote RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# Qt looks for its translations in "translations" beside the program. A .qm file is the same
# on every system: where the Windows Qt has none, the build machine's Qt gives it.
set(kliche_qt_ru ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ru.qm)
if(NOT EXISTS ${kliche_qt_ru})
  set(kliche_qt_ru ${QT_HOST_PATH}/share/qt6/translations/qtbase_ru.qm)
endif()
if(NOT EXISTS ${kliche_qt_ru})
  message(FATAL_ERROR "No qtbase_ru.qm, Qt's Russian translation, in the Windows Qt "
    "(${QT6_INSTALL_PREFIX}) or the build machine's (${QT_HOST_PATH})")
endif()
install(FILES ${kliche_qt_ru} DESTINATION translations)

foreach(face Regular Bold Italic BoldItalic)
  install(FILES ${KLICHE_LIBERATION_FONTS}/LiberationSerif-${face}.ttf DESTINATION fonts)
endforeach()
install(FILES ${KLICHE_LIBERATION_LICENCE} DESTINATION fonts RENAME LICENSE-Liberation.txt)
install(FILES ${KLICHE_WINDOWS_HELP} ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/sample/Price DESTINATION sample RENAME Price.xlsx)

# The DLLs, looked for where the build found them: Qt's, the other libraries' (minizip,
# expat: the toolchain's prefix), and the MinGW run-time's (the compiler's own folder and the
# target's library folder). A DLL found in none of them is the system's (kernel32.dll,
# api-ms-win-*.dll, ...) and is not installed.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE kliche_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET kliche_libgcc PARENT_PATH kliche_gcc_dlls)
set(kliche_dll_folders $<TARGET_FILE_DIR:Qt6::Core>)
if(KLICHE_WINDOWS_PREFIX)
  list(APPEND kliche_dll_folders ${KLICHE_WINDOWS_PREFIX}/bin)
endif()
if(KLICHE_MINGW_TRIPLET)
  list(APPEND kliche_dll_folders /usr/${KLICHE_MINGW_TRIPLET}/lib)
endif()
list(APPEND kliche_dll_folders ${kliche_gcc_dlls})
string(JOIN "\" \"" kliche_dll_folders_quoted ${kliche_dll_folders})
# Run after every rule above (the subfolders' rules come where they are added, before this),
# on the installed files.
install(CODE "
  set(KLICHE_DLL_FOLDERS \"${kliche_dll_folders_quoted}\")
  set(KLICHE_DLL_SEARCH \"${PROJECT_BINARY_DIR}/windows-dll-search\")
  set(KLICHE_OBJDUMP \"${CMAKE_OBJDUMP}\")
  set(KLICHE_STRIP \"${CMAKE_STRIP}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/windows_dlls.cmake)
