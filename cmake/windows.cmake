# Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake, or native
# mingw-w64). SDL2 is not packaged for the target here: the window, audio
# and launcher code and the executable are built only when
# BWK_SDL2_WINDOWS_DIR names an SDL2 development tree for mingw (the folder
# holding include/SDL2 and lib/libSDL2.dll.a). Without it the libraries are
# built from every source that needs no SDL, and so are their tests.
set(BWK_SDL2_WINDOWS_DIR "" CACHE PATH "SDL2 development tree for x86_64-w64-mingw32 (include/SDL2, lib)")

set(BWK_SYSTEM_LIBS ws2_32)
set(BWK_SDL2_TARGET "")
set(BWK_HAVE_SDL2 OFF)
if(BWK_SDL2_WINDOWS_DIR)
  # Dear ImGui and stb for the target come through pkg-config (PKG_CONFIG_LIBDIR).
  find_package(PkgConfig REQUIRED)
  find_path(BWK_SDL2_INCLUDE_DIR SDL.h PATHS ${BWK_SDL2_WINDOWS_DIR}/include/SDL2 NO_DEFAULT_PATH)
  find_library(BWK_SDL2_LIBRARY NAMES SDL2.dll SDL2 PATHS ${BWK_SDL2_WINDOWS_DIR}/lib NO_DEFAULT_PATH)
  find_library(BWK_SDL2MAIN_LIBRARY NAMES SDL2main PATHS ${BWK_SDL2_WINDOWS_DIR}/lib NO_DEFAULT_PATH)
  if(NOT BWK_SDL2_INCLUDE_DIR OR NOT BWK_SDL2_LIBRARY)
    message(FATAL_ERROR "BWK_SDL2_WINDOWS_DIR=${BWK_SDL2_WINDOWS_DIR} holds no include/SDL2/SDL.h and lib/libSDL2.dll.a")
  endif()
  add_library(bwk_sdl2 INTERFACE)
  target_include_directories(bwk_sdl2 INTERFACE ${BWK_SDL2_INCLUDE_DIR})
  target_compile_definitions(bwk_sdl2 INTERFACE SDL_MAIN_HANDLED)
  target_link_libraries(bwk_sdl2 INTERFACE ${BWK_SDL2_LIBRARY} opengl32 imm32 setupapi version winmm)
  set(BWK_SDL2_TARGET bwk_sdl2)
  set(BWK_HAVE_SDL2 ON)
else()
  message(STATUS "Windows build without SDL2 (no BWK_SDL2_WINDOWS_DIR): only the code that needs no window is built")
endif()

# The benchmarks and fuzzers are Linux-side tools.
set(BWK_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(BWK_FUZZ OFF CACHE BOOL "" FORCE)
