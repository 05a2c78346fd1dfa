# The Windows installer, build/windows/kliche-<version>-setup.exe, made by CPack's NSIS
# generator (cpack in the Windows build tree; scripts/windows.sh installer) from the
# project's own template, data/windows/NSIS.template.in: a per-user installation of what
# `cmake --install` stages (cmake/WindowsInstall.cmake), with its Start-menu entries, its
# "Open with" entries, the sample copied to Documents and an uninstaller that takes only what
# was installed. Included by cmake/Packaging.cmake, and by the CPack configuration of the
# installer's folder check on stand-ins (scripts/windows.sh uninstaller): the includer sets
# CPACK_PACKAGE_VERSION and the icon, CPACK_NSIS_MUI_ICON.
set(CPACK_GENERATOR NSIS)
# CPack looks for NSIS.template.in here before its own.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../data/windows)
set(CPACK_PACKAGE_FILE_NAME kliche-${CPACK_PACKAGE_VERSION}-setup)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The template is UTF-8 (its Russian texts), which makensis on Linux would read in the
# locale's character set.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-INPUTCHARSET UTF8")
