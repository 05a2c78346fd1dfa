# The Windows resources of the shipped programs: the manifest (no elevation, the common
# controls of version 6, per-monitor DPI awareness, UTF-8 as the active code page), the
# icon and the version, compiled by windres into each program.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kliche_windows_dir ${PROJECT_SOURCE_DIR}/data/windows)
set(kliche_windows_generated ${PROJECT_BINARY_DIR}/generated/windows)
set(KLICHE_WINDOWS_ICON ${kliche_windows_generated}/kliche.ico)
add_custom_command(OUTPUT ${KLICHE_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kliche_windows_generated}
  COMMAND Python3::Interpreter ${kliche_windows_dir}/png_to_ico.py ${KLICHE_WINDOWS_ICON}
          ${PROJECT_SOURCE_DIR}/data/icons/kliche-48.png
          ${PROJECT_SOURCE_DIR}/data/icons/kliche-128.png
          ${PROJECT_SOURCE_DIR}/data/icons/kliche-256.png
  DEPENDS ${kliche_windows_dir}/png_to_ico.py ${PROJECT_SOURCE_DIR}/data/icons/kliche-48.png
          ${PROJECT_SOURCE_DIR}/data/icons/kliche-128.png
          ${PROJECT_SOURCE_DIR}/data/icons/kliche-256.png
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(kliche_windows_icon DEPENDS ${KLICHE_WINDOWS_ICON})

# A version resource has four numbers.
set(KLICHE_WINDOWS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
string(REPLACE "." "," KLICHE_WINDOWS_VERSION_COMMAS ${KLICHE_WINDOWS_VERSION})

function(kliche_windows_resources target description)
  set(KLICHE_WINDOWS_PROGRAM ${target})
  set(KLICHE_WINDOWS_DESCRIPTION ${description})
  set(KLICHE_WINDOWS_MANIFEST ${kliche_windows_generated}/${target}.manifest)
  configure_file(${kliche_windows_dir}/kliche.manifest ${KLICHE_WINDOWS_MANIFEST} @ONLY)
  configure_file(${kliche_windows_dir}/kliche.rc.in ${kliche_windows_generated}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${kliche_windows_generated}/${target}.rc)
  set_source_files_properties(${kliche_windows_generated}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${KLICHE_WINDOWS_MANIFEST};${KLICHE_WINDOWS_ICON}")
  add_dependencies(${target} kliche_windows_icon)
endfunction()
