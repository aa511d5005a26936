# The packages: `cpack -G DEB` and `cpack -G RPM` in a Linux build directory,
# `cpack -G ZIP` in the Windows build. Each holds the program, its manual and
# the licence; the Debian package also its copyright file, changelog and
# lintian override, which the other systems do not read.

# Who answers for the packages: the project's address, not a person's.
set(TAV_PACKAGE_CONTACT "tavconfig authors <maintainers@tavconfig.example.org>"
  CACHE STRING "Maintainer of the packages: a name and a mail address")
set(TAV_PACKAGE_RELEASE 1)
set(TAV_PACKAGE_VERSION ${PROJECT_VERSION}-${TAV_PACKAGE_RELEASE})
set(TAV_RELEASE_DATE_DEBIAN "Tue, 22 Dec 2026 12:00:00 +0000")
set(TAV_RELEASE_DATE_RPM "Tue Dec 22 2026")

set(CPACK_PACKAGE_NAME tavconfig)
set(CPACK_PACKAGE_VENDOR "the tavconfig authors")
set(CPACK_PACKAGE_CONTACT "${TAV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set up the TAV door of a bulletin-board system")
# Written for `apt show` and `rpm -qi`: what it is, what it does, how it is used.
set(CPACK_PACKAGE_DESCRIPTION [=[
tavconfig is the set-up program of TAV, a door (an add-on program) of a
bulletin-board system. The sysop runs it once, in the door's directory, at a
terminal: it asks for the door's settings on two full-screen pages, yellow
on blue, and writes them into TAV.DAT and TAV.CFG, the two files the door
reads, in the PC code page and with DOS line ends.

Each file is replaced whole or not at all, whatever stops the run. The
answers may also come from a file on standard input, one per line, so that
the set-up can be scripted.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackProject.cmake.in
  ${CMAKE_BINARY_DIR}/CPackProject.cmake @ONLY)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)

  # The manual page, compressed as the systems install them.
  set(tav_manual_gz ${CMAKE_BINARY_DIR}/tavconfig.1.gz)
  add_custom_command(
    OUTPUT ${tav_manual_gz}
    COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/doc/tavconfig.1' > '${tav_manual_gz}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/tavconfig.1
    VERBATIM)

  # The copyright file in the machine-readable form: the licence's text as
  # one paragraph of the file, each line indented, empty lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE tav_license)
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" tav_license "${tav_license}")
  string(REGEX REPLACE "\n+$" "" tav_license "${tav_license}")
  string(REPLACE "\n\n" "\n.\n" tav_license "${tav_license}")
  string(REPLACE "\n" "\n " TAV_LICENSE_PARAGRAPHS " ${tav_license}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
    ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
    ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
  set(tav_changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${tav_changelog_gz}
    COMMAND sh -c "gzip -9n < '${CMAKE_BINARY_DIR}/debian/changelog.Debian' > '${tav_changelog_gz}'"
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    VERBATIM)
  add_custom_target(tav_package_files ALL DEPENDS ${tav_manual_gz} ${tav_changelog_gz})

  install(FILES ${tav_manual_gz} DESTINATION share/man/man1 COMPONENT program)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${tav_changelog_gz}
    DESTINATION share/doc/tavconfig COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION share/lintian/overrides RENAME tavconfig COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION share/licenses/tavconfig COMPONENT rpm EXCLUDE_FROM_ALL)

  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAV_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAV_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # A static program needs no library; a dynamic build takes what it links.
  find_program(TAV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TAV_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  set(CPACK_RPM_PACKAGE_SUMMARY "Set up the TAV door of a bulletin-board system")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_RELEASE ${TAV_PACKAGE_RELEASE})
  set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.rpm.in
    ${CMAKE_BINARY_DIR}/rpm/changelog @ONLY)
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/rpm/changelog)
  set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/tavconfig/LICENSE")
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
  # The packager answers for the package; no build-id links, which no other
  # package of ours would read.
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${TAV_PACKAGE_CONTACT}\n%define _build_id_links none")
endif()
include(CPack)
