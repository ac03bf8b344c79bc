# The launcher tests see the launcher window, the OpenGL calls and the
# desktop dialogs through the linker's symbol wrapping: every call of a
# function named here from another object goes to __wrap_<symbol> in
# window_double.cpp (or gui_harness.cpp), which hands it on to the real one
# (__real_<symbol>) unless a test has taken it over.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/launcher/window_double.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/launcher/gui_harness.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/launcher/fake_netplay.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/launcher/emoji_double.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/launcher/fake_mod_host.cpp)
set(_bwk_launcher_wrapped
  _Z22launcher_platform_openP16LauncherPlatformPKcii                   # launcher_platform_open
  _Z23launcher_platform_closeP16LauncherPlatform                       # launcher_platform_close
  _Z26launcher_platform_set_iconP16LauncherPlatformPKc                 # launcher_platform_set_icon
  _Z30launcher_platform_set_quit_sdli                                  # launcher_platform_set_quit_sdl
  _Z33launcher_platform_refresh_metricsP16LauncherPlatform             # launcher_platform_refresh_metrics
  _Z20launcher_backend_runP16LauncherPlatformP13LauncherModelPK13LauncherTheme  # launcher_backend_run
  glReadPixels
  glPixelStorei
  glGenTextures
  glDeleteTextures
  glBindTexture
  glTexParameteri
  glTexImage2D
  _Z22launcher_try_pick_filePKcPKS0_iS0_Pcm                             # launcher_try_pick_file
  _Z27launcher_try_pick_save_filePKcPKS0_iS0_Pcm                        # launcher_try_pick_save_file
  _Z24launcher_try_pick_folderPKcPcm                                    # launcher_try_pick_folder
  _Z37launcher_native_file_picker_availablev                            # launcher_native_file_picker_available
  # The GUI tests' text spy (gui_harness.cpp): both ImDrawList::AddText forms.
  _ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4
  _ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_
  # The tests' colour-emoji renderer in place of the platform's (emoji_double.cpp).
  _Z28korvex_emoji_platform_renderPKcmiP11EmojiBitmap                   # korvex_emoji_platform_render
  _Z26korvex_emoji_platform_namev                                       # korvex_emoji_platform_name
  # Links: the addresses are recorded, never opened (fake_mod_host.cpp).
  SDL_OpenURL
)
foreach(_sym ${_bwk_launcher_wrapped})
  target_link_options(${exe} PRIVATE "LINKER:--wrap=${_sym}")
endforeach()

# The real program's launcher window under Xvfb (window_exe.sh). The Play
# and browser cases need the synthetic cartridge to verify, so only in a
# build without configured digests.
add_executable(bwk_png_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/png_probe.cpp)
pkg_check_modules(BWK_PROBE_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(bwk_png_probe PRIVATE PkgConfig::BWK_PROBE_STB)
add_dependencies(${exe} brindlewick bwk_png_probe)
set(_bwk_window_cases smoke screenshot hotkey binding volume refused_rom automap_cancel automap_escape long_script
                      keyboard no_gl display_reset pointer)
if(BWK_ROM_SHA256 STREQUAL "")
  list(APPEND _bwk_window_cases play browser refused_board missing_rom)
endif()
foreach(_case ${_bwk_window_cases})
  add_test(NAME launcher_exe_${_case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/launcher/window_exe.sh ${_case} $<TARGET_FILE:brindlewick>
                   $<TARGET_FILE:bwk_fixture_cart> $<TARGET_FILE:bwk_xwd_probe> $<TARGET_FILE:bwk_png_probe>)
  set_tests_properties(launcher_exe_${_case} PROPERTIES TIMEOUT 180)
endforeach()
set_tests_properties(launcher_exe_display_reset PROPERTIES TIMEOUT 600)

# The real launcher window with a scripted netplay back end in place of the
# host's (none in the product), driven through the netplay pages by a test
# script under Xvfb, with a screenshot of a player's name holding emoji
# (netplay_exe.sh).
add_executable(bwk_netplay_launcher ${CMAKE_CURRENT_SOURCE_DIR}/launcher/netplay_launcher_main.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/launcher/fake_netplay.cpp)
target_link_libraries(bwk_netplay_launcher PRIVATE bwk_all)
target_include_directories(bwk_netplay_launcher PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(${exe} bwk_netplay_launcher)
add_test(NAME launcher_exe_netplay
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/launcher/netplay_exe.sh $<TARGET_FILE:bwk_netplay_launcher>
                 $<TARGET_FILE:bwk_png_probe>)
set_tests_properties(launcher_exe_netplay PROPERTIES TIMEOUT 180)

# The background worker on its own: the runner and the platform layer it
# opens archives through and checks them with (the hash), nothing else, so
# that a ThreadSanitizer build of just this binary stays cheap (./test.sh,
# build-tsan/).
add_executable(tests_prep_jobs ${CMAKE_CURRENT_SOURCE_DIR}/launcher/model/prep_runner_test.cpp
                               ${CMAKE_SOURCE_DIR}/launcher/model/launcher_prep_runner.cpp)
target_include_directories(tests_prep_jobs PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tests_prep_jobs PRIVATE platform GTest::gtest_main Threads::Threads)
add_test(NAME tests_prep_jobs COMMAND tests_prep_jobs --gtest_brief=1)
set_tests_properties(tests_prep_jobs PROPERTIES LABELS "jobs" TIMEOUT 300)
