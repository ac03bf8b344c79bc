#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, once.
# Sourced by run.sh and test.sh.
# Dear ImGui is not among them: scripts/deps.sh builds it from Debian's
# source package (apt-get source, from dpkg-dev).
BWK_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libstb-dev libpng-dev dpkg-dev
              libgl-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
              cc65 xvfb xauth x11-apps xdotool libgl1-mesa-dri  # Mesa software OpenGL and X input for the window tests
              clang libclang-rt-14-dev  # the sanitized pass and the fuzz targets
              libfreetype-dev libfontconfig-dev libharfbuzz-dev  # the launcher's colour emoji outside Windows
              fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk  # its emoji font and installed Noto fonts
              python3  # the layer-order check
              procps  # pgrep: test.sh stops its background builds with it
              libretro-bsnes-mercury-balanced  # the reference console of the differential tests (tests/reference/)
              ccache)  # the compiler cache every build goes through
# The Windows pass of test.sh (scripts/windows-check.sh): the mingw-w64
# cross compiler (which also builds SDL2, stb and Dear ImGui for the target
# from their source packages, scripts/deps.sh), GoogleTest's sources to
# build for the target, and Wine to run the test programs. test.sh adds
# them unless BWK_WINDOWS_CHECK=0.
BWK_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 googletest wine64 wine)

# bwk_install_packages [more packages...]: BWK_PACKAGES and those given.
bwk_install_packages() {
  local missing=()
  local p
  for p in "${BWK_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  bwk_ccache_setup
}

# The compiler cache (ccache), when installed: its own cache folder outside
# the source tree (ccache's default, or CCACHE_DIR), keyed on the compiler,
# its flags, the source and every header it read. Paths inside the source
# tree are given to the compiler relative to the build folder (base_dir),
# and the build folder's own path is left out of the key, so that another
# clone of the same sources, wherever it lies, finds the objects of this
# one. Precompiled headers need the sloppiness named here. Depend mode
# takes the headers a compile read from the compiler's own dependency file
# (every build here is Ninja's, which asks for one) instead of running the
# preprocessor once more for every object the cache does not have.
# Set again once bwk_install_packages has run: on a fresh machine ccache
# is installed by it.
bwk_ccache_setup() {
  if command -v ccache >/dev/null 2>&1; then
    BWK_CCACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  else
    BWK_CCACHE_LAUNCHER=()
  fi
}
bwk_ccache_setup

# bwk_configure <build dir> <build type> [extra cmake args...]
bwk_configure() {
  local dir=$1 type=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${BWK_CCACHE_LAUNCHER[@]}" "$@"
  fi
}
