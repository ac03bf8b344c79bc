# Helpers shared by the folder libraries, the tests and the benchmarks.

set_property(GLOBAL PROPERTY BWK_LIBS "")

# The folder libraries' longest compiles, longest first (each pass's
# .ninja_log tells).
set(BWK_SLOW_SOURCES console/cpu/interp816_alu.cpp console/audio/spc.cpp console/audio/spc_flat.cpp
    runtime/scheduler.cpp)

# bwk_folder_library(<name> [LIBS ...])
# Builds every .cpp/.c under the calling folder (recursively) into a static
# library, except files ending in _main.cpp, which belong to executables.
# In platform/ and launcher/, files ending in _posix.cpp are built for every
# system but Windows, files ending in _windows.cpp only for Windows
# (platform/platform.h; the launcher's emoji renderer and system fonts).
# Without SDL2 (a Windows build given no BWK_SDL2_WINDOWS_DIR) the files
# that need it are left out and files ending in _nosdl.cpp stand in for what
# the others call of them.
function(bwk_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$|/desktop_winmain_windows\\.cpp$")
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "/(platform|launcher/[a-z]+)/[^/]*_posix\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "/(platform|launcher/[a-z]+)/[^/]*_windows\\.cpp$")
  endif()
  if(BWK_HAVE_SDL2)
    list(FILTER srcs EXCLUDE REGEX "_nosdl\\.cpp$")
  else()
    bwk_drop_sdl_sources(srcs)
  endif()
  # The longest compiles first: Ninja starts the steps that are ready in
  # the order the build file names them, so a long one named late is left
  # running alone at the end of the build.
  set(first "")
  foreach(slow ${BWK_SLOW_SOURCES})
    list(FIND srcs ${CMAKE_SOURCE_DIR}/${slow} at)
    if(at GREATER -1)
      list(REMOVE_AT srcs ${at})
      list(APPEND first ${CMAKE_SOURCE_DIR}/${slow})
    endif()
  endforeach()
  add_library(${name} STATIC ${first} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${BWK_SDL2_TARGET} Threads::Threads ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY BWK_LIBS ${name})
endfunction()

# bwk_all: every folder library as one group, for executables and tests.
function(bwk_finish_group)
  get_property(libs GLOBAL PROPERTY BWK_LIBS)
  add_library(bwk_all INTERFACE)
  string(REPLACE ";" "," joined "${libs}")
  target_link_libraries(bwk_all INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  target_include_directories(bwk_all INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(bwk_all INTERFACE ${BWK_SDL2_TARGET} Threads::Threads ${CMAKE_DL_LIBS} ${BWK_SYSTEM_LIBS})
endfunction()

# Sources that include SDL, OpenGL or Dear ImGui, directly or through the
# project's own headers.
function(_bwk_sdl_header_closure out)
  get_property(done GLOBAL PROPERTY BWK_SDL_HEADERS_DONE)
  if(done)
    get_property(heads GLOBAL PROPERTY BWK_SDL_HEADERS)
    set(${out} "${heads}" PARENT_SCOPE)
    return()
  endif()
  file(GLOB_RECURSE all_headers RELATIVE ${CMAKE_SOURCE_DIR}
       ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/runtime/*.h ${CMAKE_SOURCE_DIR}/console/*.h ${CMAKE_SOURCE_DIR}/host/*.h
       ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/services/*.h ${CMAKE_SOURCE_DIR}/launcher/*.h ${CMAKE_SOURCE_DIR}/tools/*.h
       ${CMAKE_SOURCE_DIR}/mesh/*.h)
  set(heads "")
  foreach(h ${all_headers})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${h} hits REGEX "^#include [<\"](SDL|imgui|GL/|stb)")
    if(hits)
      list(APPEND heads ${h})
    endif()
  endforeach()
  # Headers that include those, until nothing new turns up.
  set(grew ON)
  while(grew)
    set(grew OFF)
    foreach(h ${all_headers})
      if(h IN_LIST heads)
        continue()
      endif()
      file(STRINGS ${CMAKE_SOURCE_DIR}/${h} incs REGEX "^#include \"")
      foreach(inc ${incs})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" inc "${inc}")
        if(inc IN_LIST heads)
          list(APPEND heads ${h})
          set(grew ON)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set_property(GLOBAL PROPERTY BWK_SDL_HEADERS "${heads}")
  set_property(GLOBAL PROPERTY BWK_SDL_HEADERS_DONE ON)
  set(${out} "${heads}" PARENT_SCOPE)
endfunction()

function(bwk_drop_sdl_sources var)
  _bwk_sdl_header_closure(heads)
  set(kept "")
  foreach(src ${${var}})
    file(STRINGS ${src} hits REGEX "^#include [<\"](SDL|imgui|GL/|stb)")
    if(NOT hits)
      file(STRINGS ${src} incs REGEX "^#include \"")
      foreach(inc ${incs})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" inc "${inc}")
        if(inc IN_LIST heads)
          set(hits ON)
          break()
        endif()
      endforeach()
    endif()
    if(NOT hits)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} "${kept}" PARENT_SCOPE)
endfunction()
