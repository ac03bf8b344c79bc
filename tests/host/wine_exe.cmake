# The program-level tests of a Windows build, under Wine: the scripts that
# run the Linux program (exe_test.sh, tests/launcher/window_exe.sh,
# tests/e2e/exe_e2e.sh) run brindlewick.exe, told so by BWK_EXE_WINE, with
# their helper programs built for Windows too. Each case that opens a
# window runs under an Xvfb of its own, as on Linux. The cases left out need
# what Windows lacks (FIFOs, POSIX permission bits, a file size limit) or
# cover nothing the Windows program does differently.
add_executable(bwk_fixture_cart ${CMAKE_CURRENT_SOURCE_DIR}/host/make_fixture_cart.cpp)
target_link_libraries(bwk_fixture_cart PRIVATE bwk_test_support)
add_executable(bwk_xwd_probe ${CMAKE_CURRENT_SOURCE_DIR}/host/xwd_probe.cpp)
add_executable(bwk_png_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/png_probe.cpp)
target_link_libraries(bwk_png_probe PRIVATE PkgConfig::STB)
add_executable(bwk_close_window ${CMAKE_CURRENT_SOURCE_DIR}/host/close_window.cpp)
target_link_options(bwk_close_window PRIVATE -municode)
# Reads the program's message boxes (and presses their button).
add_executable(bwk_read_box ${CMAKE_CURRENT_SOURCE_DIR}/host/read_box.cpp)
target_link_options(bwk_read_box PRIVATE -municode)
# Waits for Wine's desktop to take windows (scripts/windows-check.sh).
add_executable(bwk_desktop_ready ${CMAKE_CURRENT_SOURCE_DIR}/host/desktop_ready.cpp)
target_link_options(bwk_desktop_ready PRIVATE -municode)
include(${CMAKE_CURRENT_SOURCE_DIR}/e2e/carts.cmake)
add_executable(bwk_e2e_probe ${_e2e_src}/e2e_probe.cpp)
add_custom_target(bwk_wine_exe_tools ALL DEPENDS bwk_fixture_cart bwk_xwd_probe bwk_png_probe bwk_close_window
                                                 bwk_read_box bwk_desktop_ready bwk_e2e_probe bwk_e2e_carts brindlewick)

set(_bwk_wine_env BWK_EXE_WINE=${BWK_WINE} BWK_EXE_CLOSE=$<TARGET_FILE:bwk_close_window>
                  BWK_EXE_READ_BOX=$<TARGET_FILE:bwk_read_box> LC_ALL=C.UTF-8)
set(_bwk_host_tools $<TARGET_FILE:brindlewick> $<TARGET_FILE:bwk_fixture_cart> $<TARGET_FILE:bwk_xwd_probe>)

# bwk_wine_exe_test(<name> <command...>)
function(bwk_wine_exe_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${_bwk_wine_env}")
endfunction()

foreach(_case rejected_rom bad_option_box)
  bwk_wine_exe_test(host_exe_${_case} bash ${CMAKE_CURRENT_SOURCE_DIR}/host/exe_test.sh ${_case} ${_bwk_host_tools})
endforeach()
if(BWK_ROM_SHA256 STREQUAL "")
  foreach(_case direct_start utf8_folder log_file window_screenshot readonly_folder)
    bwk_wine_exe_test(host_exe_${_case} bash ${CMAKE_CURRENT_SOURCE_DIR}/host/exe_test.sh ${_case} ${_bwk_host_tools})
  endforeach()
endif()

# The cases that start the program through Wine's start command (without
# standard output, as from the desktop) take turns (launcher_exe_no_gl
# below too).
foreach(_case log_file bad_option_box readonly_folder)
  if(TEST host_exe_${_case})
    set_tests_properties(host_exe_${_case} PROPERTIES RESOURCE_LOCK wine_start)
  endif()
endforeach()

set(_bwk_window_cases smoke screenshot hotkey binding volume refused_rom no_gl)
if(BWK_ROM_SHA256 STREQUAL "")
  list(APPEND _bwk_window_cases play refused_board)
endif()
foreach(_case ${_bwk_window_cases})
  bwk_wine_exe_test(launcher_exe_${_case} bash ${CMAKE_CURRENT_SOURCE_DIR}/launcher/window_exe.sh ${_case}
                    ${_bwk_host_tools} $<TARGET_FILE:bwk_png_probe>)
endforeach()
# no_gl also starts the program without standard output (its box).
set_tests_properties(launcher_exe_no_gl PROPERTIES RESOURCE_LOCK wine_start)
# The dashboard against the Linux program's (BWK_EXE_REFERENCE in the
# environment names it; scripts/windows-check.sh gives the Linux build's
# when there is one): skipped, and shown as such, without it.
bwk_wine_exe_test(launcher_exe_screenshot_vs_linux bash ${CMAKE_CURRENT_SOURCE_DIR}/launcher/window_exe.sh
                  screenshot_vs_linux ${_bwk_host_tools} $<TARGET_FILE:bwk_png_probe>)
set_tests_properties(launcher_exe_screenshot_vs_linux PROPERTIES SKIP_RETURN_CODE 77)
# Every program under one Wine server shares one pointer, whichever X display
# its window is on, and the launcher takes the pointer's place from it each
# frame while its window has the focus. A case that clicks (the click moves
# the pointer) would otherwise put the pointer of a case running beside it
# over a button: the dashboard's screenshot then shows Play's hover note, or
# a click lands where the other case put the pointer. These cases take
# turns.
foreach(_case screenshot screenshot_vs_linux volume refused_rom play)
  if(TEST launcher_exe_${_case})
    set_tests_properties(launcher_exe_${_case} PROPERTIES RESOURCE_LOCK wine_pointer)
  endif()
endforeach()

# ingame_menu_keys: key presses on the in-game menus, a tap shorter than a
# frame among them, reach them as on Linux.
if(BWK_ROM_SHA256 STREQUAL "")
  foreach(_case battery window ingame_menu_keys)
    bwk_wine_exe_test(e2e_exe_${_case} bash ${_e2e_src}/exe_e2e.sh ${_case} $<TARGET_FILE:brindlewick> ${_e2e_carts}
                      $<TARGET_FILE:bwk_e2e_probe>)
  endforeach()
endif()
