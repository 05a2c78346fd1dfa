# Install time (cmake/WindowsInstall.cmake): the DLLs the installed programs, modules and
# plug-ins load, and those that these load in turn, found in KLICHE_DLL_FOLDERS and installed
# beside the programs; stripped, with the rest of the installation, when the installation is
# (cmake --install --strip, cpack).
#
# file(GET_RUNTIME_DEPENDENCIES) looks for a DLL by its name in lower case (Qt6Core.dll as
# qt6core.dll), which a case-sensitive file system does not find: it looks in a folder of
# links named in lower case to the DLLs of the folders, the first folder's first, and the
# real file is installed under its own name.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${KLICHE_OBJDUMP}")

set(installation "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(REMOVE_RECURSE "${KLICHE_DLL_SEARCH}")
file(MAKE_DIRECTORY "${KLICHE_DLL_SEARCH}")
foreach(folder IN LISTS KLICHE_DLL_FOLDERS)
  file(GLOB dlls LIST_DIRECTORIES false "${folder}/*.dll")
  list(SORT dlls)
  foreach(dll IN LISTS dlls)
    cmake_path(GET dll FILENAME name)
    string(TOLOWER "${name}" name)
    if(NOT EXISTS "${KLICHE_DLL_SEARCH}/${name}")
      file(CREATE_LINK "${dll}" "${KLICHE_DLL_SEARCH}/${name}" SYMBOLIC)
    endif()
  endforeach()
endforeach()

file(GLOB programs "${installation}/*.exe")
file(GLOB_RECURSE libraries "${installation}/*.dll")
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${programs}
  LIBRARIES ${libraries}
  DIRECTORIES "${KLICHE_DLL_SEARCH}"
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR system)
list(JOIN system " " system)
message(STATUS "The system's DLLs, not installed: ${system}")
foreach(link IN LISTS found)
  cmake_path(GET link PARENT_PATH folder)
  if(NOT folder STREQUAL KLICHE_DLL_SEARCH)
    continue() # one of the installation's own DLLs
  endif()
  file(REAL_PATH "${link}" dll)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES "${dll}")
endforeach()

if(CMAKE_INSTALL_DO_STRIP)
  file(GLOB_RECURSE binaries "${installation}/*.exe" "${installation}/*.dll")
  foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${KLICHE_STRIP}" --strip-unneeded "${binary}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
