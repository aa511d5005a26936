# Every public header of src/ in one translation unit, built with the rest:
# two headers that give one name two meanings do not compile together. The
# other platform's layer needs its system headers, so each build leaves it out.
function(tav_all_headers_test other_platform)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
  list(FILTER headers EXCLUDE REGEX "/src/${other_platform}/")
  set(source "")
  foreach(header ${headers})
    file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${header})
    string(APPEND source "#include \"${header}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/all_headers.cpp CONTENT "${source}")
  add_library(all_headers OBJECT ${CMAKE_CURRENT_BINARY_DIR}/all_headers.cpp)
  target_include_directories(all_headers PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
