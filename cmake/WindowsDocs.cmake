# The README and the manual page as text files for the Windows ZIP: the manual
# laid out by groff as plain text, both with CR LF line ends.
find_program(TAV_GROFF groff)
if(NOT TAV_GROFF)
  message(FATAL_ERROR "groff is needed for the manual as text (Debian: groff-base)")
endif()
set(tav_readme_txt ${CMAKE_BINARY_DIR}/README.txt)
set(tav_manual_txt ${CMAKE_BINARY_DIR}/tavconfig.txt)
add_custom_command(
  OUTPUT ${tav_manual_txt}
  COMMAND sh -c "'${TAV_GROFF}' -man -Tascii -P-cbou '${PROJECT_SOURCE_DIR}/doc/tavconfig.1' | sed 's/$/\\r/' > '${tav_manual_txt}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/tavconfig.1
  VERBATIM)
add_custom_command(
  OUTPUT ${tav_readme_txt}
  COMMAND sh -c "sed 's/$/\\r/' '${PROJECT_SOURCE_DIR}/README.md' > '${tav_readme_txt}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
add_custom_target(tav_windows_docs ALL DEPENDS ${tav_readme_txt} ${tav_manual_txt})
install(FILES ${tav_readme_txt} ${tav_manual_txt} DESTINATION .)
