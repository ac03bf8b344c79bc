# Executable tests of the desktop program: a generator writes a synthetic
# cartridge, a script copies the program into a fresh folder (it keeps its
# settings beside itself) and runs it headless, or under Xvfb for a window
# screenshot read back by a small xwd reader.
add_executable(bwk_fixture_cart ${CMAKE_CURRENT_SOURCE_DIR}/host/make_fixture_cart.cpp)
target_link_libraries(bwk_fixture_cart PRIVATE bwk_test_support)
add_executable(bwk_xwd_probe ${CMAKE_CURRENT_SOURCE_DIR}/host/xwd_probe.cpp)
add_executable(bwk_fixture_font ${CMAKE_CURRENT_SOURCE_DIR}/host/make_fixture_font.cpp)
target_link_libraries(bwk_fixture_font PRIVATE bwk_test_support)
add_dependencies(${exe} bwk_fixture_cart bwk_xwd_probe bwk_fixture_font brindlewick)

set(_bwk_exe_test ${CMAKE_CURRENT_SOURCE_DIR}/host/exe_test.sh)
set(_bwk_exe_args $<TARGET_FILE:brindlewick> $<TARGET_FILE:bwk_fixture_cart> $<TARGET_FILE:bwk_xwd_probe>)

# Cases that need no ROM that verifies.
foreach(_case no_rom rejected_rom fifo_rom no_display named_driver_no_display command_line)
  add_test(NAME host_exe_${_case} COMMAND bash ${_bwk_exe_test} ${_case} ${_bwk_exe_args})
  set_tests_properties(host_exe_${_case} PROPERTIES TIMEOUT 120)
endforeach()

# The synthetic cartridge verifies only in a build without configured
# digests.
if(BWK_ROM_SHA256 STREQUAL "")
  foreach(_case direct_start copier_header perf_log bad_script readonly_folder utf8_folder window_screenshot window_clamp)
    add_test(NAME host_exe_${_case} COMMAND bash ${_bwk_exe_test} ${_case} ${_bwk_exe_args})
    set_tests_properties(host_exe_${_case} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# The program among files that are not what they should be (FIFOs, device
# nodes made in the test's folder, huge sparse files, damaged fonts) and two
# launchers over one settings file (files_exe.sh). The game-start cases
# need the synthetic cartridge to verify.
set(_bwk_files_test ${CMAKE_CURRENT_SOURCE_DIR}/host/files_exe.sh)
set(_bwk_files_cases launcher_files two_launchers)
if(BWK_ROM_SHA256 STREQUAL "")
  list(APPEND _bwk_files_cases fifos devices)
endif()
foreach(_case ${_bwk_files_cases})
  add_test(NAME host_files_${_case}
           COMMAND bash ${_bwk_files_test} ${_case} $<TARGET_FILE:brindlewick> $<TARGET_FILE:bwk_fixture_cart>)
  set_tests_properties(host_files_${_case} PROPERTIES TIMEOUT 180)
endforeach()
# Pictures that are not what their names say and a font the GUI library's
# reader would stop at.
add_test(NAME host_files_damaged_pictures
         COMMAND bash ${_bwk_files_test} damaged_pictures $<TARGET_FILE:brindlewick> $<TARGET_FILE:bwk_fixture_cart>
                 $<TARGET_FILE:bwk_fixture_font>)
set_tests_properties(host_files_damaged_pictures PROPERTIES TIMEOUT 180)
