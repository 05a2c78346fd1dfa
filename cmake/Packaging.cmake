# The packages, made by CPack: on Windows the installer (cmake/WindowsInstaller.cmake); on
# Linux the Debian package, built by CPack's DEB generator (scripts/package.sh). The run-time
# dependencies on shared libraries come from dpkg-shlibdeps; what the program needs but
# does not link is listed by hand.

set(CPACK_PACKAGE_NAME kliche)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kliche maintainers")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_NSIS_MUI_ICON ${KLICHE_WINDOWS_ICON})
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "Kliche maintainers <maintainers@users.noreply.c-seed-0ac70a30.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "price calculator for foil stamping and embossing plates")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kliche prices a printing plate (a cliche) for hot-foil stamping, blind
embossing and Congreve embossing. In one Russian-language window the user
chooses the plate material, the method, the plate type and thickness, the
artwork source, the size and the related works and services, and reads the
price in roubles.

Every price comes from the shop's own price workbook (Excel .xlsx, .xlsm
or .xls, or OpenDocument .ods), read once at start-up: the workbook Price in
the folder the program is started from, or a workbook opened with it.

The kliche-prices command shows what the calculator reads from a workbook;
kliche-quote prices an order from the command line, as the window would.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts are metric-compatible stand-ins for Times New Roman; Qt finds its
# window-system plug-ins (X11, Wayland) at run time, so no library links them; Qt's own
# dialogs (open, save, print) speak Russian with its translation, read at start-up.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
