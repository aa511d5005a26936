# The text files of the Windows ZIP, each with CR LF line ends as Windows'
# editors expect: the README written for Windows, the manual laid out by groff
# from the one manual page source as its Windows edition (-rW1), the licence
# and the example answers file.
find_program(TAV_GROFF groff)
if(NOT TAV_GROFF)
  message(FATAL_ERROR "groff is needed for the manual as text (Debian: groff-base)")
endif()
set(tav_docs_dir ${CMAKE_BINARY_DIR}/zip)
set(tav_crlf "sed 's/$/\\r/'")
# <output name> <command that writes the text on its standard output> <source>
function(tav_windows_text name command source)
  add_custom_command(
    OUTPUT ${tav_docs_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tav_docs_dir}
    COMMAND sh -c "set -e; ${command} | ${tav_crlf} > '${tav_docs_dir}/${name}.new'; mv '${tav_docs_dir}/${name}.new' '${tav_docs_dir}/${name}'"
    DEPENDS ${source}
    VERBATIM)
  set(tav_windows_texts ${tav_windows_texts} ${tav_docs_dir}/${name} PARENT_SCOPE)
endfunction()
set(tav_manual ${PROJECT_SOURCE_DIR}/doc/tavconfig.1)
tav_windows_text(tavconfig.txt "'${TAV_GROFF}' -man -Tascii -P-cbou -rW1 '${tav_manual}'" ${tav_manual})
tav_windows_text(README.txt "cat '${PROJECT_SOURCE_DIR}/doc/windows/README.txt'"
  ${PROJECT_SOURCE_DIR}/doc/windows/README.txt)
tav_windows_text(LICENSE.txt "cat '${PROJECT_SOURCE_DIR}/LICENSE'" ${PROJECT_SOURCE_DIR}/LICENSE)
tav_windows_text(answers.txt "cat '${PROJECT_SOURCE_DIR}/doc/answers.example'"
  ${PROJECT_SOURCE_DIR}/doc/answers.example)
add_custom_target(tav_windows_docs ALL DEPENDS ${tav_windows_texts})
install(FILES ${tav_windows_texts} DESTINATION . COMPONENT program)
