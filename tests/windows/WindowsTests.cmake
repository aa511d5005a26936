# The tests of the Windows build (included from tests/CMakeLists.txt). There is
# no GoogleTest built for Windows to find, so it is built here from the source
# that Debian's googletest package ships. Each test program is one ctest test,
# run through Wine (CMAKE_CROSSCOMPILING_EMULATOR): one Wine start per program
# instead of one per test case. Programs whose tests make POSIX calls stay
# POSIX-only.
set(TAV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${TAV_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source is needed for the Windows tests (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own code is not held to our warning flags.
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../AllHeaders.cmake)
tav_all_headers_test(posix)

# One Wine prefix and one wineserver for the whole run (the fixture "wine"):
# CI's prefix where WINEPREFIX names one, else one in the build tree.
if(DEFINED ENV{WINEPREFIX})
  set(TAV_WINE_PREFIX $ENV{WINEPREFIX})
else()
  set(TAV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
set(tav_wine_environment "WINEPREFIX=${TAV_WINE_PREFIX};WINEDEBUG=-all")
add_test(NAME windows.wineserver.start
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wineserver.sh start)
add_test(NAME windows.wineserver.stop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wineserver.sh stop)
set_tests_properties(windows.wineserver.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 320
                     ENVIRONMENT "${tav_wine_environment}")
set_tests_properties(windows.wineserver.stop PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${tav_wine_environment}")

set(tav_tests_base tav_base)
set(tav_tests_console tav_console)
set(tav_tests_files tav_files)
set(tav_tests_runtime tav_runtime)
set(tav_tests_terminal tav_terminal tav_vt_emulator)
set(tav_tests_windows tav_windows)
set(tav_tests_dialogue tav_dialogue tav_dialogue_fixture)
foreach(area base console files runtime terminal windows dialogue)
  file(GLOB area_sources CONFIGURE_DEPENDS ${area}/*.cpp)
  if(area_sources)
    add_executable(${area}_tests ${area_sources})
    target_include_directories(${area}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${area}_tests PRIVATE ${tav_tests_${area}} gtest gtest_main gmock)
    add_test(NAME ${area}_tests COMMAND ${area}_tests)
    set_tests_properties(${area}_tests PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine
                         ENVIRONMENT "${tav_wine_environment}")
  endif()
endforeach()

# End-to-end: the real tavconfig.exe under Wine, in a tmux pane and with piped
# standard input.
file(GLOB e2e_scripts CONFIGURE_DEPENDS windows/e2e/*.test.sh)
foreach(script ${e2e_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.windows.${name} COMMAND bash ${script} $<TARGET_FILE:tavconfig>)
  set_tests_properties(e2e.windows.${name} PROPERTIES TIMEOUT 240 FIXTURES_REQUIRED wine
                       ENVIRONMENT "${tav_wine_environment}")
endforeach()
