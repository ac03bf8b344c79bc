# brindlewick.exe's resources (host/windows/brindlewick.rc.in): the icon,
# drawn at build time by scripts/make_icon.py, the version information and
# the application manifest, compiled by the mingw resource compiler
# (x86_64-w64-mingw32-windres, CMAKE_RC_COMPILER of the toolchain file).
set(BWK_VERSION "1.0.0" CACHE STRING "The program's version, three numbers (the Windows program's version information)")
if(NOT BWK_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "BWK_VERSION=${BWK_VERSION} is not three numbers such as 1.2.3")
endif()
set(BWK_VERSION_QUAD "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(BWK_VERSION_QUAD_DOTS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")

enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_bwk_res ${CMAKE_BINARY_DIR}/generated/windows)
set(BWK_ICON_FILE ${_bwk_res}/brindlewick.ico)
set(BWK_MANIFEST_FILE ${_bwk_res}/brindlewick.manifest)
add_custom_command(OUTPUT ${BWK_ICON_FILE}
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_icon.py ${BWK_ICON_FILE}
                   DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_icon.py
                   COMMENT "Drawing the program's icon")
configure_file(${CMAKE_SOURCE_DIR}/host/windows/brindlewick.manifest.in ${BWK_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/host/windows/brindlewick.rc.in ${_bwk_res}/brindlewick.rc @ONLY)
target_sources(brindlewick PRIVATE ${_bwk_res}/brindlewick.rc ${BWK_ICON_FILE})
set_source_files_properties(${_bwk_res}/brindlewick.rc PROPERTIES OBJECT_DEPENDS "${BWK_ICON_FILE};${BWK_MANIFEST_FILE}")
