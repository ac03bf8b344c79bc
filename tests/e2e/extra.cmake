# End-to-end tests: cartridges written in 65816 and SPC700 assembly are
# assembled with ca65 and linked with ld65 into 512 KiB HiROM images at
# build time; tests_e2e runs them through the frame driver, and the real
# program runs each of them headless (and one in a window under Xvfb).
include(${CMAKE_CURRENT_SOURCE_DIR}/e2e/carts.cmake)
add_dependencies(${exe} bwk_e2e_carts)
target_compile_definitions(${exe} PRIVATE BWK_E2E_CART_DIR="${_e2e_carts}")

# The real program on each cartridge. The synthetic cartridges verify only
# in a build without configured digests.
add_executable(bwk_e2e_probe ${_e2e_src}/e2e_probe.cpp)
add_dependencies(${exe} bwk_e2e_probe brindlewick)
if(BWK_ROM_SHA256 STREQUAL "")
  foreach(_case picture sound input battery dma_regs battery_two_images window write_probe battery_backup nmi_loop
                stop_signal)
    add_test(NAME e2e_exe_${_case}
             COMMAND bash ${_e2e_src}/exe_e2e.sh ${_case} $<TARGET_FILE:brindlewick> ${_e2e_carts}
                     $<TARGET_FILE:bwk_e2e_probe>)
    set_tests_properties(e2e_exe_${_case} PROPERTIES TIMEOUT 120)
  endforeach()
  # What the launcher's settings do in the game: volume and the audio
  # switch, gamepad maps, save states (per cartridge image), keys over the
  # menus, rewind, fast-forward, pause, reset, the window's overlays and the
  # launcher over the game (and a stop request while it is open).
  foreach(_case ingame_volume ingame_audio_off ingame_gamepad ingame_savestate ingame_menu_keys ingame_other_image
                ingame_bad_state ingame_full_disk ingame_rewind ingame_fast_forward ingame_pause ingame_reset
                ingame_window ingame_launcher ingame_launcher_stop)
    add_test(NAME e2e_exe_${_case}
             COMMAND bash ${_e2e_src}/exe_e2e.sh ${_case} $<TARGET_FILE:brindlewick> ${_e2e_carts}
                     $<TARGET_FILE:bwk_e2e_probe>)
    set_tests_properties(e2e_exe_${_case} PROPERTIES TIMEOUT 300)
  endforeach()
endif()

# The whole-frame benchmarks run the same cartridges; bench/ is configured
# after tests/, so their dependencies are added once the whole tree is read.
function(_bwk_e2e_bench_needs_carts)
  foreach(_bench bench_e2e_frames bench_e2e_memory)
    if(TARGET ${_bench})
      add_dependencies(${_bench} bwk_e2e_carts)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _bwk_e2e_bench_needs_carts)
