#!/usr/bin/env bash
# The Windows check: cross-builds for 64-bit Windows with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) the program, bin/brindlewick.exe (a
# GUI-subsystem program with SDL2 linked in statically), and test programs,
# then runs the tests under Wine through CTest, which prints its usual
# summary. SDL2, stb and Dear ImGui for the target are built first from
# Debian's source packages by scripts/deps.sh (once; the cache in .deps/
# keeps them). The minutes the build and the run took are printed at the
# end. By default the check builds and runs the tests of the platform layer
# (tests_platform), the runtime, the console and the machine; with
# BWK_WINDOWS_CHECK=full the game's as well (they cost more than the rest
# together, see README.md).
# Usage: [BWK_WINDOWS_CHECK=full] scripts/windows-check.sh [build dir, default build-windows]
# Packages: g++-mingw-w64-x86-64 googletest wine64 wine, and dpkg-dev for
# the source packages (test.sh installs them through scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
jobs=${BWK_JOBS:-$(nproc 2>/dev/null || echo 2)}

start=$(date +%s)
# The target's SDL2, stb and Dear ImGui; a failure to fetch or build them
# fails the check.
scripts/deps.sh windows
deps=${BWK_DEPS_DIR:-$PWD/.deps}/mingw

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/build.ninja" ] || ! grep -qx "BWK_SDL2_WINDOWS_DIR:PATH=$deps" "$dir/CMakeCache.txt"; then
  # -O1 without debug information: the test programs build about a third
  # faster than at -O2 -g1 and still run in well under a minute.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
    -DBWK_SDL2_WINDOWS_DIR="$deps" "${launcher[@]}"
fi

targets=(--target brindlewick tests_platform tests_runtime tests_console tests_machine)
tests=(-R '^tests_(platform|runtime|console|machine)$')
if [ "${BWK_WINDOWS_CHECK:-}" = full ]; then
  targets=()
  tests=()
fi

cmake --build "$dir" -j "$jobs" "${targets[@]}"
# The program is part of the check: it must exist and be a GUI program
# (subsystem 2, no console window).
exe=$dir/bin/brindlewick.exe
if [ ! -f "$exe" ]; then
  echo "Windows check: $exe was not built" >&2
  exit 1
fi
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
if ! grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers"; then
  echo "Windows check: $exe is not a GUI-subsystem program" >&2
  exit 1
fi
built=$(date +%s)

# A Wine prefix of the build's own, made once, quietly.
export WINEPREFIX="$PWD/$dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# The server and Wine's own services start here, before the tests: started
# by a test program they would hold its output pipe open and CTest would
# wait for them until the time limit.
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
"$wineserver" -p >/dev/null 2>&1 </dev/null || true
status=0
(cd "$dir" && ctest --output-on-failure -j "$jobs" "${tests[@]}") || status=1
# The prefix's server and services go with the run.
"$wineserver" -k >/dev/null 2>&1 || true
done_at=$(date +%s)

awk -v b=$((built - start)) -v r=$((done_at - built)) 'BEGIN {
  printf "Windows check: build %.1f min, Wine run %.1f min, together %.1f min\n", b / 60, r / 60, (b + r) / 60 }'
exit $status
