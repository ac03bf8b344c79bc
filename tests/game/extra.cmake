# Under the sanitizers the game cases spend much of their time in the kit's
# own code (kit/game_kit.h, read by every file): it keeps the build's
# optimisation there.
if(BWK_SANITIZE)
  set(bwk_test_keeps_opt ON)
endif()

# The game tests' kit (tests/game/kit) sees the runtime calls of translated
# code through the linker's symbol wrapping: every call of a function named
# here from another object goes to __wrap_<symbol> in kit_bridge.cpp.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/kit/kit_bridge.cpp)
bwk_test_hot_source(${CMAKE_CURRENT_SOURCE_DIR}/game/kit/kit_bridge.cpp)
set(_bwk_kit_wrapped
  _Z10cpu_write8P8CpuStatehth                              # cpu_write8
  _Z11cpu_write16P8CpuStatehtt                             # cpu_write16
  _Z41interp_bridge_lle_master_deadline_reachedP8CpuState  # interp_bridge_lle_master_deadline_reached
  _Z30interp_bridge_lle_yield_unwindP8CpuStatej            # interp_bridge_lle_yield_unwind
  _Z26interp_tier_run_call_frameP8CpuStatejjhPj            # interp_tier_run_call_frame
  _Z20interp_tier_run_callP8CpuStatejj                     # interp_tier_run_call
  _Z20interp_tier_dispatchP8CpuStatej                      # interp_tier_dispatch
  _Z25interp_tier_dispatch_tailP8CpuStatejjth              # interp_tier_dispatch_tail
  _Z29interp_tier_dispatch_balancedP8CpuStatejjth          # interp_tier_dispatch_balanced
  _Z34interp_tier_dispatch_popped_returnP8CpuStatejjt      # interp_tier_dispatch_popped_return
  _Z37interp_tier_dispatch_rewritten_returnP8CpuStatejj    # interp_tier_dispatch_rewritten_return
)
foreach(_sym ${_bwk_kit_wrapped})
  target_link_options(${exe} PRIVATE "LINKER:--wrap=${_sym}")
endforeach()

# The scripted DSP-1 of the perspective tests: the cartridge's DSP-1 bus
# handlers go through tests/game/scripted_dsp1.cpp.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/scripted_dsp1.cpp)
bwk_test_hot_source(${CMAKE_CURRENT_SOURCE_DIR}/game/scripted_dsp1.cpp)
foreach(_sym _Z9dsp1_readP4Dsp1h _Z10dsp1_writeP4Dsp1hh)
  target_link_options(${exe} PRIVATE "LINKER:--wrap=${_sym}")
endforeach()

# Under the sanitizers the game tests take many minutes in one process:
# they run as a few CTest tests by test-suite name (see tests/CMakeLists.txt;
# the cases no group names run in tests_game.others). A group is named after
# its first suites; the suites after them are placed so that the groups take
# about as long as each other, since the longest one ends the pass on a
# machine with many cores.
set(bwk_test_groups
  "stamps=CourseStamps*:CourseGraphics*:Scene*:RunListsTest*:TimelineLevelsTest*:RaceAssignTest*:RaceDriversTest*"
  "course=Course*:Region*:Angle*:Raster*:Projection*:Perspective*"
  "fixed=Fixed*:Unpack*:Sample*:WramClear*:Stats*:Statistics*:Bg1*"
  "modes=ModeStart*:ModeEntries*:Mode7*:RaceParams*"
  "menus=Menu*:Save*:PlayerMarks*:Pause*"
  "screens=TwoKart*:Screen*"
)
