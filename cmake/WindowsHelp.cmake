# The Russian help page of the Windows installation (help-ru.html, linked from the Start
# menu): the Russian manual pages of the three programs (data/man/ru), formatted by groff
# as on Linux, one after the other in one page. Made at build time, so that the help says
# what the manual pages say.
find_program(KLICHE_GROFF groff REQUIRED)
set(kliche_help_dir ${PROJECT_BINARY_DIR}/generated/windows)
set(KLICHE_WINDOWS_HELP ${kliche_help_dir}/help-ru.html)
set(kliche_help_pages "")
foreach(page kliche kliche-quote kliche-prices)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/ru/${page}.1.in ${kliche_help_dir}/man/${page}.1
    @ONLY)
  list(APPEND kliche_help_pages ${kliche_help_dir}/man/${page}.1)
endforeach()
string(JOIN "|" kliche_help_page_list ${kliche_help_pages})
add_custom_command(OUTPUT ${KLICHE_WINDOWS_HELP}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${KLICHE_GROFF} -DPAGES=${kliche_help_page_list}
          -DOUTPUT=${KLICHE_WINDOWS_HELP} -P ${PROJECT_SOURCE_DIR}/cmake/help_page.cmake
  DEPENDS ${kliche_help_pages} ${PROJECT_SOURCE_DIR}/cmake/help_page.cmake
  COMMENT "Making the Russian help page"
  VERBATIM)
add_custom_target(kliche_windows_help ALL DEPENDS ${KLICHE_WINDOWS_HELP})
