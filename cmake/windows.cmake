# Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake, or native
# mingw-w64). The window, audio and launcher code and the executable are
# built when BWK_SDL2_WINDOWS_DIR names an SDL2 development tree for mingw:
# the folder holding include/SDL2 and lib/libSDL2.a (static, as
# scripts/deps.sh builds it in .deps/mingw) or lib/libSDL2.dll.a (an import
# library; SDL2.dll then goes beside the program). Dear ImGui and stb for
# the target come through pkg-config from BWK_WINDOWS_PKG_CONFIG_DIR, by
# default the tree's lib/pkgconfig. Without a tree the libraries are built
# from every source that needs no SDL, and so are their tests.
set(BWK_SDL2_WINDOWS_DIR "" CACHE PATH "SDL2 development tree for x86_64-w64-mingw32 (include/SDL2, lib)")
set(BWK_WINDOWS_PKG_CONFIG_DIR "" CACHE PATH "pkg-config folder of Dear ImGui and stb for the target (default: BWK_SDL2_WINDOWS_DIR/lib/pkgconfig)")

set(BWK_SYSTEM_LIBS ws2_32)
set(BWK_SDL2_TARGET "")
set(BWK_HAVE_SDL2 OFF)
if(BWK_SDL2_WINDOWS_DIR)
  # The tree lies outside the mingw root the toolchain file confines the
  # look-ups to.
  find_path(BWK_SDL2_INCLUDE_DIR SDL.h PATHS ${BWK_SDL2_WINDOWS_DIR}/include/SDL2
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(BWK_SDL2_LIBRARY NAMES SDL2.dll SDL2 PATHS ${BWK_SDL2_WINDOWS_DIR}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT BWK_SDL2_INCLUDE_DIR OR NOT BWK_SDL2_LIBRARY)
    message(FATAL_ERROR "BWK_SDL2_WINDOWS_DIR=${BWK_SDL2_WINDOWS_DIR} holds no include/SDL2/SDL.h and lib/libSDL2.a or lib/libSDL2.dll.a (scripts/deps.sh windows builds one)")
  endif()
  add_library(bwk_sdl2 INTERFACE)
  target_include_directories(bwk_sdl2 INTERFACE ${BWK_SDL2_INCLUDE_DIR})
  target_compile_definitions(bwk_sdl2 INTERFACE SDL_MAIN_HANDLED)
  target_link_libraries(bwk_sdl2 INTERFACE ${BWK_SDL2_LIBRARY} opengl32 imm32 setupapi version winmm)
  if(NOT BWK_SDL2_LIBRARY MATCHES "\\.dll\\.a$")
    # The static library's own system libraries.
    target_link_libraries(bwk_sdl2 INTERFACE dinput8 dxguid user32 gdi32 ole32 oleaut32 shell32 uuid advapi32)
  endif()
  set(BWK_SDL2_TARGET bwk_sdl2)
  set(BWK_HAVE_SDL2 ON)

  find_package(PkgConfig REQUIRED)
  if(BWK_WINDOWS_PKG_CONFIG_DIR)
    set(ENV{PKG_CONFIG_LIBDIR} ${BWK_WINDOWS_PKG_CONFIG_DIR})
  else()
    set(ENV{PKG_CONFIG_LIBDIR} ${BWK_SDL2_WINDOWS_DIR}/lib/pkgconfig)
  endif()
  set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
  # The libraries pkg-config names are looked up under the find roots only;
  # the tree becomes one, so that its own paths are searched as they are.
  list(APPEND CMAKE_FIND_ROOT_PATH ${BWK_SDL2_WINDOWS_DIR})
else()
  message(STATUS "Windows build without SDL2 (no BWK_SDL2_WINDOWS_DIR): only the code that needs no window is built")
endif()

# The benchmarks and fuzzers are Linux-side tools.
set(BWK_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(BWK_FUZZ OFF CACHE BOOL "" FORCE)
