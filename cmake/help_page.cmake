# cmake -DGROFF=groff -DPAGES=a.1|b.1 -DOUTPUT=help.html -P help_page.cmake: the manual
# pages PAGES as groff formats them for a terminal (UTF-8, no bold or underlining), one
# after the other, in the HTML page OUTPUT (cmake/WindowsHelp.cmake).
string(REPLACE "|" ";" pages "${PAGES}")
set(body "")
foreach(page IN LISTS pages)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${GROFF} -k -Kutf8 -t -man -Tutf8 -P-cbou -rLL=78n ${page}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "groff could not format ${page}: ${errors}")
  endif()
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(APPEND body "<pre>\n${text}</pre>\n<hr>\n")
endforeach()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"ru\">
<head>
<meta charset=\"utf-8\">
<title>Клише: справка</title>
<style>body { margin: 2em; } pre { font-size: 11pt; }</style>
</head>
<body>
${body}</body>
</html>
")
