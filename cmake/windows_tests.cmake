# The tests of a Windows build. GoogleTest comes from Debian's googletest
# sources, built for the target (cmake/windows_googletest.cmake, added
# before the folder libraries). The test programs are the Linux ones,
# limited to the folders and files whose fixtures need no POSIX-only
# service (fork, FIFOs, symbolic links, permission bits) and no window;
# tests/support/windows_compat.h supplies the few POSIX calls the kept
# fixtures use. CTest runs them under Wine (CMAKE_CROSSCOMPILING_EMULATOR).

# Header-only libraries the tests read (nlohmann/json, stb_image) are the
# Linux system's own headers, seen through a folder that holds only them.
set(_bwk_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_bwk_host_headers})
foreach(_h nlohmann stb)
  if(EXISTS /usr/include/${_h} AND NOT EXISTS ${_bwk_host_headers}/${_h})
    file(CREATE_LINK /usr/include/${_h} ${_bwk_host_headers}/${_h} SYMBOLIC)
  endif()
endforeach()
add_library(bwk_host_headers INTERFACE)
target_include_directories(bwk_host_headers SYSTEM INTERFACE ${_bwk_host_headers})
if(EXISTS ${_bwk_host_headers}/nlohmann/json.hpp)
  add_library(nlohmann_json::nlohmann_json ALIAS bwk_host_headers)
endif()
include_directories(SYSTEM ${_bwk_host_headers})

# Folders whose tests run on Windows, and within them the files left out.
set(BWK_WINDOWS_TEST_FOLDERS platform runtime console machine game reference)
set(BWK_WINDOWS_NO_EXTRA "")
set(BWK_WINDOWS_TEST_FILES_platform platform_test.cpp dialogs_windows_test.cpp)
# Of the differential tests, the cartridges on our console against the
# reference's stored facts (the reference console itself is a Linux
# library).
set(BWK_WINDOWS_TEST_FILES_reference differential_test.cpp facts_test.cpp)
# Of the launcher, the colour-emoji renderer and the installed-font look-up
# alone (the rest of its cases
# see the window and the dialogs through the Linux linker's symbol
# wrapping, extra.cmake); the program's launcher runs in the program-level
# tests (tests/host/wine_exe.cmake). Wine's Direct2D draws only where there
# is a display: that test program runs under Xvfb.
find_program(BWK_XVFB Xvfb)
set(BWK_WINDOWS_DISPLAY_FOLDERS "")
if(BWK_HAVE_SDL2)
  list(APPEND BWK_WINDOWS_TEST_FOLDERS launcher)
  list(APPEND BWK_WINDOWS_NO_EXTRA launcher)
  set(BWK_WINDOWS_TEST_FILES_launcher emoji/emoji_renderer_test.cpp window/font_faces_test.cpp
      window/system_fonts_windows_test.cpp)
  list(APPEND BWK_WINDOWS_DISPLAY_FOLDERS launcher)
endif()
# The audio lock is SDL's mutex; a build without SDL2 has only its stand-in.
if(NOT BWK_HAVE_SDL2)
  set(BWK_WINDOWS_SKIP_FILES_console audio_lock_test.cpp)
endif()

function(bwk_windows_test_sources dir var)
  if(NOT dir IN_LIST BWK_WINDOWS_TEST_FOLDERS)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  if(DEFINED BWK_WINDOWS_TEST_FILES_${dir})
    set(kept "")
    foreach(name ${BWK_WINDOWS_TEST_FILES_${dir}})
      list(APPEND kept ${CMAKE_SOURCE_DIR}/tests/${dir}/${name})
    endforeach()
    set(${var} "${kept}" PARENT_SCOPE)
  endif()
  if(DEFINED BWK_WINDOWS_SKIP_FILES_${dir})
    set(kept "")
    foreach(src ${${var}})
      get_filename_component(name ${src} NAME)
      if(NOT name IN_LIST BWK_WINDOWS_SKIP_FILES_${dir})
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(${var} "${kept}" PARENT_SCOPE)
  endif()
endfunction()

# Cases that need a write to fail for real: the fixtures cap the file size
# (setrlimit), which Windows has no counterpart for, so there the write
# would succeed and the case could not see the failure.
# The system's dialogs need a display; they run in a test of their own
# under Xvfb (tests/platform/extra.cmake).
set(BWK_WINDOWS_TEST_SKIP_platform "PlatformDialogs.*")
set(BWK_WINDOWS_TEST_SKIP_console
    "AudioTraceWav.FailuresReportAndLeaveZeroOutputs:FrameBmp.AFailedRewriteKeepsThePreviousFile")
set(BWK_WINDOWS_TEST_SKIP_machine
    "BatterySaveTest.FailedWriteKeepsBothFilesAndLaterStoresGoOn:BatterySaveTest.KeeperTriesAFailedWriteAgainAtEachCheck:SnapshotTest.FailedWriteKeepsThePreviousSnapshot:SnapshotFileTest.AFailedWriteKeepsTheOldFile")

add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/windows_compat.h")
include_directories(${CMAKE_SOURCE_DIR}/tests/support/windows)
