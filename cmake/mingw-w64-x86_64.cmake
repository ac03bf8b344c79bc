# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64 and its gcc). The POSIX-threads flavour of the
# compilers is taken because the code uses std::thread and std::mutex;
# everything is linked statically so the programs run without extra DLLs
# (under Wine as well as on Windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BWK_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${BWK_MINGW_TRIPLE}-gcc-posix ${BWK_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${BWK_MINGW_TRIPLE}-g++-posix ${BWK_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${BWK_MINGW_TRIPLE}-windres)
find_program(CMAKE_AR NAMES ${BWK_MINGW_TRIPLE}-gcc-ar-posix ${BWK_MINGW_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${BWK_MINGW_TRIPLE}-gcc-ranlib-posix ${BWK_MINGW_TRIPLE}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${BWK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine when CTest starts them from Linux.
find_program(BWK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(BWK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BWK_WINE})
endif()
