# Helpers shared by the folder libraries, the tests and the benchmarks.

set_property(GLOBAL PROPERTY BWK_LIBS "")

# bwk_folder_library(<name> [LIBS ...])
# Builds every .cpp/.c under the calling folder (recursively) into a static
# library, except files ending in _main.cpp, which belong to executables.
function(bwk_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC PkgConfig::SDL2 Threads::Threads ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY BWK_LIBS ${name})
endfunction()

# bwk_all: every folder library as one group, for executables and tests.
function(bwk_finish_group)
  get_property(libs GLOBAL PROPERTY BWK_LIBS)
  add_library(bwk_all INTERFACE)
  string(REPLACE ";" "," joined "${libs}")
  target_link_libraries(bwk_all INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  target_include_directories(bwk_all INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(bwk_all INTERFACE PkgConfig::SDL2 Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
