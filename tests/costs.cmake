# Seconds each test took on 2 cores with the tests run side by side, in the
# sanitized build (build-asan/) where it runs there, else in the normal
# build: a guide to the order CTest starts them in, the longest first, so
# that none of them is left running alone at the end. Tests not named cost
# little.
set(BWK_TEST_COSTS
  launcher_exe_display_reset=62
  tests_console.audio=29
  tests_launcher=28
  tests_game.modes=27
  tests_game.fixed=26
  tests_game.screens=24
  e2e_exe_ingame_rewind=23
  launcher_exe_keyboard=23
  tests_console.picture=22
  tests_machine=22
  tests_console.cpu=20
  tests_runtime=20
  e2e_exe_ingame_bad_state=19
  tests_console.others=19
  tests_game.others=19
  tests_game.course=17
  tests_game.stamps=17
  e2e_exe_ingame_launcher=14
  e2e_exe_ingame_menu_keys=14
  e2e_exe_ingame_window=14
  e2e_exe_battery=13
  e2e_exe_ingame_volume=13
  launcher_exe_refused_board=13
  host_files_two_launchers=11
  e2e_exe_ingame_reset=10
  launcher_exe_netplay=10
  tests_tools=10
  e2e_exe_ingame_gamepad=9
  e2e_exe_ingame_pause=9
  launcher_exe_play=9
  deps_fetch_failure=8
  e2e_exe_battery_backup=8
  e2e_exe_ingame_fast_forward=8
  e2e_exe_ingame_other_image=8
  e2e_exe_ingame_savestate=8
  host_files_launcher_files=8
  e2e_exe_ingame_full_disk=7
  launcher_exe_refused_rom=7
  tests_platform=7
  e2e_exe_battery_two_images=6
  host_exe_window_screenshot=6
  launcher_exe_long_script=6
  tests_game.menus=6
  tests_reference=6
  e2e_exe_ingame_launcher_stop=5
  host_exe_window_clamp=5
  host_files_damaged_pictures=5
  host_files_devices=5
  tests_e2e=5
  e2e_exe_input=4
  e2e_exe_stop_signal=4
  e2e_exe_window=4
  launcher_exe_automap_cancel=4
  launcher_exe_automap_escape=4
  launcher_exe_browser=4
  launcher_exe_screenshot=4
  launcher_exe_volume=4
  tests_host=4
  tests_services=4
  host_exe_readonly_folder=3
  launcher_exe_no_gl=3
  launcher_exe_smoke=3
  e2e_exe_dma_regs=2
  e2e_exe_ingame_audio_off=2
  e2e_exe_write_probe=2
  host_exe_command_line=2
  host_exe_copier_header=2
  host_exe_direct_start=2
  host_exe_fifo_rom=2
  host_exe_no_rom=2
  host_exe_utf8_folder=2
  launcher_exe_binding=2
  launcher_exe_hotkey=2
  tests_mesh=2
)

# bwk_apply_test_costs(): the COST of the tests of the calling folder that
# BWK_TEST_COSTS names.
function(bwk_apply_test_costs)
  foreach(entry ${BWK_TEST_COSTS})
    if(NOT entry MATCHES "^(.+)=([0-9.]+)$")
      message(FATAL_ERROR "tests/costs.cmake: '${entry}' is not NAME=SECONDS")
    endif()
    if(TEST ${CMAKE_MATCH_1})
      set_tests_properties(${CMAKE_MATCH_1} PROPERTIES COST ${CMAKE_MATCH_2})
    endif()
  endforeach()
endfunction()
