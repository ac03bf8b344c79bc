#!/usr/bin/env bash
# Builds the GUI libraries the program links from Debian's own source
# packages and makes them appear in a folder of the source tree (default
# .deps/, ignored by git; BWK_DEPS_DIR moves it):
#   linux    Dear ImGui (core, SDL2 and OpenGL3 back ends) against the
#            system's SDL2 and stb: .deps/linux
#   windows  SDL2 (static), stb, zlib, libpng and Dear ImGui for
#            x86_64-w64-mingw32 with the mingw-w64 cross compiler: .deps/mingw
# Each is a prefix with include/, lib/ and lib/pkgconfig/ (imgui.pc, and
# for Windows sdl2.pc, stb.pc, zlib.pc and libpng.pc). Dear ImGui is built
# with 32-bit ImWchar (IMGUI_USE_WCHAR32 in imgui.pc's Cflags, so every user
# of the headers agrees with the library).
#
# The builds themselves live in a store outside the source tree, shared by
# every clone on the machine: ${XDG_CACHE_HOME:-~/.cache}/brindlewick-deps
# (BWK_DEPS_STORE moves it; when only BWK_DEPS_DIR is given, the store is
# its store/ folder). A build's folder there is named by a key, a hash of
# the source package versions, this script and the compilers' versions, so
# a changed recipe or compiler builds anew and a fresh clone finds the
# build of an older one; .deps/linux and .deps/mingw are links to them. A
# build is made in a temporary folder and renamed into place when it is
# finished; when its key is in the store, nothing is built and no network
# is needed.
#
# The sources are fetched with apt-get source through a private source list
# (deb-src lines for the suites named below) and private package lists
# in the store; the system's apt configuration and lists are left
# alone. apt checks every file against the signed Release files. Nothing
# prebuilt is downloaded.
#
# Usage: scripts/deps.sh linux|windows...
# Packages: dpkg-dev (apt-get source), pkg-config, g++, libsdl2-dev and
# libstb-dev (linux), g++-mingw-w64-x86-64, cmake and ninja-build (windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${BWK_DEPS_DIR:-$root/.deps}
if [ -n "${BWK_DEPS_STORE:-}" ]; then
  store=$BWK_DEPS_STORE
elif [ -n "${BWK_DEPS_DIR:-}" ]; then
  store=$BWK_DEPS_DIR/store
else
  store=${XDG_CACHE_HOME:-$HOME/.cache}/brindlewick-deps
fi
jobs=${BWK_JOBS:-$(nproc 2>/dev/null || echo 2)}
mirror=${BWK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# Source packages: name, exact Debian version, suite. SDL2 is the version
# of the Linux package (bookworm); Dear ImGui 1.90.1 comes from trixie.
SDL2_PKG=(libsdl2 2.26.5+dfsg-1 bookworm)
IMGUI_PKG=(imgui 1.90.1+ds-1 trixie)
STB_PKG=(libstb 0.0~git20220908.8b5f1f3+ds-1 bookworm)
# libpng (the launcher's PNG pictures) and the zlib it inflates with, for
# Windows; Linux links the system's libpng-dev.
ZLIB_PKG=(zlib 1:1.2.13.dfsg-1 bookworm)
PNG_PKG=(libpng1.6 1.6.39-2+deb12u5 bookworm)
# Raised whenever the way a folder is built changes, so old caches rebuild.
RECIPE=2

say() { echo "[deps] $*"; }
die() { echo "[deps] $*" >&2; exit 1; }

# --- fetching -------------------------------------------------------------

apt_opts=()
apt_ready=0

# The private apt state: a source list with deb-src lines for the suites
# used, and package lists of its own, refreshed once per run that fetches.
apt_prepare() {
  [ "$apt_ready" = 1 ] && return 0
  local a=$store/apt
  mkdir -p "$a/lists/partial" "$a/cache/archives/partial"
  local signed=""
  [ -f "$keyring" ] && signed="[signed-by=$keyring] "
  printf '%s\n' "${SDL2_PKG[2]}" "${IMGUI_PKG[2]}" "${STB_PKG[2]}" "${ZLIB_PKG[2]}" "${PNG_PKG[2]}" | sort -u |
    while read -r suite; do echo "deb-src ${signed}$mirror $suite main"; done >"$a/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$a/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$a/lists" -o "Dir::Cache=$a/cache")
  # apt fetches as the user _apt where it can; the folders must be its.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown -R _apt "$a/lists/partial" "$a/cache/archives/partial" 2>/dev/null || true
  fi
  if ! apt-get "${apt_opts[@]}" -q update >"$a/update.log" 2>&1; then
    return 1
  fi
  # apt-get update reports an unreachable or unverifiable suite as a
  # warning; a list that did not arrive is a failure here.
  if grep -qE '^(W|E): (Failed to fetch|The repository|GPG error|An error occurred)' "$a/update.log"; then
    return 1
  fi
  apt_ready=1
}

# fetch <name> <version> <suite>: unpacks the source package into
# $store/src/<name>-<version> (once) and sets `fetched` to that folder. The
# suite is in the source list (apt_prepare); the exact version picks it.
fetched=""
fetch() {
  local name=$1 version=$2
  local dir=$store/src/$name-$version
  fetched=$dir
  [ -f "$dir/.unpacked" ] && return 0
  if ! command -v apt-get >/dev/null || ! command -v dpkg-source >/dev/null; then
    die "cannot fetch Debian source package $name: apt-get source needs apt and dpkg-dev"
  fi
  if ! apt_prepare; then
    local why
    why=$(grep -E '^(W|E):' "$store/apt/update.log" | head -n 1)
    die "cannot fetch Debian source package $name: the package lists of $mirror did not update (${why:-see $store/apt/update.log})"
  fi
  local dl=$store/src/download
  rm -rf "$dl" "$dir"
  mkdir -p "$dl"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$dl" 2>/dev/null || true; fi
  if ! (cd "$dl" && apt-get "${apt_opts[@]}" -q --only-source --download-only \
          source "$name=$version" >"$store/src/$name.log" 2>&1); then
    local why
    why=$(grep -E '^E:' "$store/src/$name.log" | head -n 1)
    die "cannot fetch Debian source package $name: ${why:-apt-get source failed, see $store/src/$name.log}"
  fi
  local dsc
  dsc=$(ls "$dl"/*.dsc 2>/dev/null | head -n 1)
  [ -n "$dsc" ] || die "cannot fetch Debian source package $name: no .dsc was downloaded"
  if ! dpkg-source -x "$dsc" "$dir" >>"$store/src/$name.log" 2>&1; then
    die "cannot fetch Debian source package $name: dpkg-source -x failed, see $store/src/$name.log"
  fi
  touch "$dir/.unpacked"
  rm -rf "$dl"
  rm -f "$store/src/${name}_"*.orig.*  # dpkg-source's copies beside the folder
}

# --- building -------------------------------------------------------------

# build_imgui <source> <prefix> <c++ compiler> <ar> <SDL2 cflags...>:
# the core and the SDL2 and OpenGL3 back ends as lib/libimgui.a, the
# headers under include/imgui (with backends/), and lib/pkgconfig/imgui.pc.
# The font atlas rasterises with stb's stb_truetype and stb_rect_pack
# (libstb), as Debian builds it.
build_imgui() {
  local src=$1 prefix=$2 cxx=$3 ar=$4
  shift 4
  local obj=$prefix/build/imgui
  mkdir -p "$obj" "$prefix/include/imgui/backends" "$prefix/lib/pkgconfig"
  local defs=(-DIMGUI_USE_WCHAR32
              -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION "-DIMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
              -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION "-DIMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
  local files=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
               backends/imgui_impl_sdl2.cpp backends/imgui_impl_opengl3.cpp)
  local f pids=() objs=()
  for f in "${files[@]}"; do
    local o=$obj/$(basename "${f%.cpp}").o
    objs+=("$o")
    "$cxx" -std=c++11 -O2 -fPIC "${defs[@]}" -I"$src" "$@" -c "$src/$f" -o "$o" &
    pids+=($!)
  done
  local p failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  [ "$failed" = 0 ] || die "building Dear ImGui failed"
  rm -f "$prefix/lib/libimgui.a"
  "$ar" rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$src"/*.h "$prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl2.h "$src"/backends/imgui_impl_opengl3.h \
     "$src"/backends/imgui_impl_opengl3_loader.h "$prefix/include/imgui/backends/"
  local version
  version=$(sed -n 's/^#define IMGUI_VERSION[[:space:]]*"\(.*\)"/\1/p' "$src/imgui.h")
  cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/imgui

Name: imgui
Description: Dear ImGui with its SDL2 and OpenGL3 back ends, 32-bit ImWchar
Version: $version
Requires: stb
Libs: -L\${libdir} -limgui
Cflags: -I\${includedir} -DIMGUI_USE_WCHAR32
EOF
}

# Linux: Dear ImGui against the system's SDL2 (libsdl2-dev) and stb
# (libstb-dev).
build_linux() {
  local prefix=$1
  fetch "${IMGUI_PKG[@]}"
  local imgui=$fetched
  pkg-config --exists sdl2 stb || die "building Dear ImGui needs libsdl2-dev and libstb-dev"
  # shellcheck disable=SC2046
  build_imgui "$imgui" "$prefix" "${CXX:-g++}" "${AR:-ar}" $(pkg-config --cflags sdl2 stb)
}

# Windows: SDL2 (static library, built with its CMake files), stb (the
# parts the program and Dear ImGui use) and Dear ImGui, with mingw-w64.
build_windows() {
  local prefix=$1
  local triple=x86_64-w64-mingw32
  local cc cxx ar
  cc=$(command -v $triple-gcc-posix || command -v $triple-gcc) || die "no mingw-w64 C compiler (apt-get install g++-mingw-w64-x86-64)"
  cxx=$(command -v $triple-g++-posix || command -v $triple-g++) || die "no mingw-w64 C++ compiler (apt-get install g++-mingw-w64-x86-64)"
  ar=$(command -v $triple-ar) || die "no mingw-w64 ar"
  fetch "${SDL2_PKG[@]}"
  local sdl2=$fetched
  fetch "${STB_PKG[@]}"
  local stb=$fetched
  fetch "${IMGUI_PKG[@]}"
  local imgui=$fetched

  # SDL2 first, in the background: its configure step runs long on one
  # core, and stb, zlib and libpng build beside it.
  say "building SDL2 ${SDL2_PKG[1]} for $triple"
  local b=$prefix/build/sdl2
  { cmake -S "$sdl2" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &&
    cmake --build "$b" -j "$jobs" &&
    cmake --install "$b"; } >"$prefix/sdl2.log" 2>&1 &
  local sdl2_pid=$!

  say "building stb for $triple"
  mkdir -p "$prefix/include/stb" "$prefix/build/stb" "$prefix/lib/pkgconfig"
  cp "$stb"/*.h "$prefix/include/stb/"
  local o=$prefix/build/stb
  local stb_pids=() p failed=0
  "$cc" -O2 -DSTB_IMAGE_IMPLEMENTATION -x c -c "$stb/stb_image.h" -o "$o/stb_image.o" & stb_pids+=($!)
  "$cc" -O2 -DSTB_IMAGE_WRITE_IMPLEMENTATION -x c -c "$stb/stb_image_write.h" -o "$o/stb_image_write.o" & stb_pids+=($!)
  "$cc" -O2 -c "$stb/stb_rect_pack_truetype.c" -o "$o/stb_rect_pack_truetype.o" & stb_pids+=($!)
  for p in "${stb_pids[@]}"; do wait "$p" || failed=1; done
  if [ "$failed" != 0 ]; then
    wait "$sdl2_pid" || true
    die "building stb failed"
  fi
  rm -f "$prefix/lib/libstb.a"
  "$ar" rcs "$prefix/lib/libstb.a" "$o"/*.o

  cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/stb

Name: stb
Description: stb_image, stb_image_write, stb_rect_pack and stb_truetype
Version: 0.0
Libs: -L\${libdir} -lstb
Cflags: -I\${includedir} -I\${prefix}/include
EOF

  # A failure here waits for SDL2's build before it ends the script, so
  # that nothing is left writing into the folder.
  if ! (build_png_windows "$prefix" "$cc" "$ar"); then
    wait "$sdl2_pid" || true
    exit 1
  fi

  if ! wait "$sdl2_pid"; then
    tail -n 20 "$prefix/sdl2.log" >&2
    die "building SDL2 failed (log: $prefix/sdl2.log)"
  fi

  say "building Dear ImGui ${IMGUI_PKG[1]} for $triple"
  build_imgui "$imgui" "$prefix" "$cxx" "$ar" -I"$prefix/include/SDL2" -I"$prefix/include" -DSDL_MAIN_HANDLED
}

# build_png_windows <prefix> <C compiler> <ar>: zlib and libpng as static
# libraries (lib/libz.a, lib/libpng16.a, the headers under include/) with
# their pkg-config files; libpng's build configuration is the one its
# source ships (scripts/pnglibconf.h.prebuilt).
build_png_windows() {
  local prefix=$1 cc=$2 ar=$3
  fetch "${ZLIB_PKG[@]}"
  local zlib=$fetched
  fetch "${PNG_PKG[@]}"
  local png=$fetched
  local o=$prefix/build/png f
  mkdir -p "$o/z" "$o/png" "$prefix/include" "$prefix/lib/pkgconfig"
  say "building zlib ${ZLIB_PKG[1]} and libpng ${PNG_PKG[1]} for x86_64-w64-mingw32"
  # Every file of both at once: none of them takes long.
  local pids=() p failed=0
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    "$cc" -O2 -DNDEBUG -c "$zlib/$f.c" -o "$o/z/$f.o" >"$o/z/$f.log" 2>&1 &
    pids+=($!)
  done
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
  cp "$png/scripts/pnglibconf.h.prebuilt" "$o/pnglibconf.h"
  for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite \
           pngwtran pngwutil; do
    "$cc" -O2 -DNDEBUG -I"$o" -I"$prefix/include" -c "$png/$f.c" -o "$o/png/$f.o" >"$o/png/$f.log" 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  cat "$o"/z/*.log "$o"/png/*.log >>"$prefix/png.log"
  [ "$failed" = 0 ] || die "building zlib and libpng failed (log: $prefix/png.log)"
  rm -f "$prefix/lib/libz.a" "$prefix/lib/libpng16.a"
  "$ar" rcs "$prefix/lib/libz.a" "$o"/z/*.o
  "$ar" rcs "$prefix/lib/libpng16.a" "$o"/png/*.o
  cp "$png/png.h" "$png/pngconf.h" "$o/pnglibconf.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
  # Static libraries: zlib is named for every link, not only private ones.
  cat >"$prefix/lib/pkgconfig/libpng.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libpng
Description: PNG reference library
Version: 1.6.39
Requires: zlib
Libs: -L\${libdir} -lpng16
Cflags: -I\${includedir}
EOF
}

# key <what> <stamp>: the store key of a build, a hash of its stamp, this
# script, the toolchain file SDL2 is built with and the compilers'
# versions.
key() {
  local what=$1 stamp=$2
  {
    echo "$stamp"
    cat "$root/scripts/deps.sh"
    case $what in
      linux) "${CXX:-g++}" --version 2>&1 | head -n 1
             pkg-config --modversion sdl2 stb 2>&1 ;;
      windows) cat "$root/cmake/mingw-w64-x86_64.cmake"
               local triple=x86_64-w64-mingw32 c
               for c in $triple-gcc-posix $triple-g++-posix $triple-gcc $triple-g++; do
                 command -v "$c" >/dev/null 2>&1 && "$c" --version 2>&1 | head -n 1
               done
               cmake --version 2>&1 | head -n 1 ;;
    esac
  } | sha256sum | cut -c1-16
}

# one <linux|windows>: builds that folder into the store unless a build of
# the same key is there, and links the source tree's folder to it.
one() {
  local what=$1 folder stamp
  case $what in
    linux) folder=linux; stamp="imgui ${IMGUI_PKG[1]}; recipe $RECIPE" ;;
    windows) folder=mingw
             stamp="libsdl2 ${SDL2_PKG[1]}; libstb ${STB_PKG[1]}; imgui ${IMGUI_PKG[1]}; recipe $RECIPE"
             stamp+="; zlib ${ZLIB_PKG[1]}; libpng1.6 ${PNG_PKG[1]}" ;;
    *) die "unknown target '$what' (linux or windows)" ;;
  esac
  local prefix
  prefix=$store/$folder-$(key "$what" "$stamp")
  if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
    say "$folder: up to date ($stamp, $prefix)"
  else
    say "$folder: building ($stamp) into $prefix"
    local start
    start=$(date +%s)
    # Built beside the final folder and renamed into place when finished.
    local tmp=$prefix.new.$$
    rm -rf "$tmp"
    mkdir -p "$tmp"
    "build_$what" "$tmp"
    rm -rf "$tmp/build"
    # The pkg-config files name the final folder.
    sed -i "s|^prefix=.*|prefix=$prefix|" "$tmp"/lib/pkgconfig/*.pc
    echo "$stamp" >"$tmp/stamp"
    rm -rf "$prefix"
    mv "$tmp" "$prefix"
    say "$folder: done in $(($(date +%s) - start)) s"
  fi
  # The source tree's folder: a link to the build, replaced in one rename.
  local link=$cache/$folder
  if [ -d "$link" ] && [ ! -L "$link" ]; then
    rm -rf "$link"  # a build of the time the builds lived in the source tree
  fi
  if [ "$(readlink "$link" 2>/dev/null)" != "$prefix" ]; then
    ln -sfn "$prefix" "$link.new.$$"
    mv -Tf "$link.new.$$" "$link"
  fi
}

[ $# -gt 0 ] || die "usage: scripts/deps.sh linux|windows..."
mkdir -p "$cache" "$store"
# One run at a time per store.
exec 9>"$store/.lock"
flock 9
for t in "$@"; do one "$t"; done
