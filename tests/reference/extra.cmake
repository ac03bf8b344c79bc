# The differential tests: test cartridges run on our console and on a
# reference console, their results compared. The reference is a libretro
# core of the console (Debian's libretro-bsnes-mercury-balanced, installed
# by scripts/setup.sh), loaded by a front end of our own with dlopen
# (Linux). A Windows build checks the same cartridges against the
# reference's stored facts (reference_facts.txt), which the Linux tests
# check against the live reference and the bwk_reference_facts target
# writes again.
include(${CMAKE_CURRENT_SOURCE_DIR}/e2e/carts.cmake)
add_dependencies(${exe} bwk_e2e_carts)

set(_ref_src ${CMAKE_CURRENT_SOURCE_DIR}/reference)
set(_ref_facts ${_ref_src}/reference_facts.txt)
set(_ref_kit ${_ref_src}/differential.cpp ${_ref_src}/diff_carts.cpp ${_ref_src}/random_carts.cpp
             ${_ref_src}/our_console.cpp ${_ref_src}/expected.cpp)
if(WIN32)
  list(APPEND _ref_kit ${_ref_src}/reference_core_none.cpp)
else()
  list(APPEND _ref_kit ${_ref_src}/reference_core.cpp)
  find_file(BWK_REFERENCE_CORE_SO bsnes_mercury_balanced_libretro.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libretro /usr/lib/libretro /usr/local/lib/libretro
            NO_DEFAULT_PATH)
  if(NOT BWK_REFERENCE_CORE_SO)
    message(WARNING "The reference console's libretro core was not found (Debian package "
                    "libretro-bsnes-mercury-balanced, installed by scripts/setup.sh): the differential "
                    "tests fail")
    set(_ref_core "")
  else()
    set(_ref_core ${BWK_REFERENCE_CORE_SO})
  endif()
  set_source_files_properties(${_ref_src}/reference_core.cpp PROPERTIES
    COMPILE_DEFINITIONS "BWK_REFERENCE_CORE_PATH=\"${_ref_core}\"")
endif()
add_library(bwk_reference_kit STATIC ${_ref_kit})
target_link_libraries(bwk_reference_kit PUBLIC bwk_test_support ${CMAKE_DL_LIBS})
# The folders named only to the file that reads them (see
# BWK_TEST_PATH_DEFINES).
set_source_files_properties(${_ref_src}/differential.cpp PROPERTIES
  COMPILE_DEFINITIONS "BWK_E2E_CART_DIR=\"${_e2e_carts}\";BWK_REFERENCE_FACTS_FILE=\"${_ref_facts}\"")
target_link_libraries(${exe} PRIVATE bwk_reference_kit)

if(NOT WIN32)
  # bwk_reference_facts: the reference's facts of every differential
  # cartridge written into the source tree (not built by the test runs).
  add_executable(bwk_reference_facts_writer ${_ref_src}/facts_writer.cpp)
  target_link_libraries(bwk_reference_facts_writer PRIVATE bwk_reference_kit)
  add_custom_target(bwk_reference_facts
    COMMAND bwk_reference_facts_writer ${_ref_facts}
    DEPENDS bwk_reference_facts_writer bwk_e2e_carts
    COMMENT "Writing the reference console's facts into tests/reference/reference_facts.txt"
    VERBATIM)
  list(APPEND BWK_TEST_TARGETS_NOT_BUILT bwk_reference_facts)
endif()
