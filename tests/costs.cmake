# Seconds each test took on 2 cores with the tests run side by side, in the
# sanitized build (build-asan/) where it runs there, else in the normal
# build: a guide to the order CTest starts them in, the longest first, so
# that none of them is left running alone at the end. Tests not named cost
# little.
set(BWK_TEST_COSTS
  tests_game.screens=282  # the game groups: estimates after the groups were evened out
  tests_game.modes=258
  tests_game.others=252
  tests_game.course=234
  tests_game.stamps=216
  tests_game.fixed=198
  tests_game.menus=186
  tests_console=171
  e2e_exe_ingame_rewind=55
  e2e_exe_ingame_bad_state=39
  e2e_exe_ingame_window=26
  e2e_exe_ingame_launcher=26
  e2e_exe_ingame_menu_keys=25
  launcher_exe_keyboard=25
  e2e_exe_ingame_fast_forward=22
  e2e_exe_ingame_volume=22
  e2e_exe_battery=22
  e2e_exe_ingame_pause=20
  e2e_exe_ingame_savestate=19
  host_files_two_launchers=17
  e2e_exe_ingame_reset=15
  e2e_exe_ingame_gamepad=14
  e2e_exe_ingame_other_image=14
  host_files_launcher_files=12
  e2e_exe_ingame_full_disk=12
  tests_launcher=11
  launcher_exe_play=11
  deps_fetch_failure=9
  e2e_exe_battery_two_images=9
  launcher_exe_netplay=9
  launcher_exe_volume=8
  launcher_exe_refused_rom=8
  host_files_devices=7
  e2e_exe_window=7
  launcher_exe_long_script=7
  host_exe_window_screenshot=6
  host_exe_window_clamp=6
  launcher_exe_smoke=6
  launcher_exe_screenshot=6
  e2e_exe_input=5
  launcher_exe_browser=5
  launcher_exe_automap_escape=5
  launcher_exe_binding=5
  launcher_exe_automap_cancel=5
  tests_runtime=4
  tests_e2e=4
  launcher_exe_hotkey=4
  host_files_fifos=4
  e2e_exe_sound=4
  e2e_exe_picture=4
  tests_machine=4
  tests_tools=4
  e2e_exe_ingame_audio_off=4
  e2e_exe_dma_regs=3
  tests_services=3
  layer_order_catches_launcher_into_host=3
  tests_mesh=3
  layer_order_catches_module_circle=3
  layer_order_catches_launcher_order=3
  tests_host=3
  host_exe_command_line=2
  layer_order_catches_tools_into_host=2
  host_exe_no_rom=2
  host_exe_readonly_folder=2
  layer_order=2
  host_exe_utf8_folder=2
  layer_order_catches_services_into_launcher=2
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
