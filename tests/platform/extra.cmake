# The helper program that the process tests start (echo_args.cpp), beside
# the test program.
add_executable(bwk_echo_args ${CMAKE_CURRENT_SOURCE_DIR}/platform/echo_args.cpp)
target_link_libraries(bwk_echo_args PRIVATE platform ${BWK_SYSTEM_LIBS})
add_dependencies(${exe} bwk_echo_args)

# On Windows, the system's own dialogs, driven by the test under Xvfb
# (dialogs_windows_test.cpp; the other cases run without a display).
if(WIN32 AND BWK_WINE)
  if(BWK_XVFB)
    add_test(NAME ${exe}.dialogs
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/xvfb_run.sh 1280x1024x24 ${BWK_WINE} $<TARGET_FILE:${exe}>
                     --gtest_brief=1
                     --gtest_filter=PlatformDialogs.*
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${exe}.dialogs PROPERTIES TIMEOUT 300)
  endif()
endif()
