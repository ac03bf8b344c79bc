#!/usr/bin/env bash
# The Windows check: cross-builds for 64-bit Windows with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) every library that needs no SDL2 and test
# programs, then runs them under Wine through CTest, which prints its usual
# summary. The minutes the build and the run took are printed at the end.
# By default the check builds and runs the tests of the platform layer
# (tests_platform), the runtime, the console and the machine; with
# BWK_WINDOWS_CHECK=full the game's as well (they cost more than the rest
# together, see README.md).
# Usage: [BWK_WINDOWS_CHECK=full] scripts/windows-check.sh [build dir, default build-windows]
# Packages: g++-mingw-w64-x86-64 googletest wine64 wine (test.sh installs
# them through scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
jobs=${BWK_JOBS:-$(nproc 2>/dev/null || echo 2)}

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/build.ninja" ]; then
  # -O1 without debug information: the test programs build about a third
  # faster than at -O2 -g1 and still run in well under a minute.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
    "${launcher[@]}"
fi

targets=(--target tests_platform tests_runtime tests_console tests_machine)
tests=(-R '^tests_(platform|runtime|console|machine)$')
if [ "${BWK_WINDOWS_CHECK:-}" = full ]; then
  targets=()
  tests=()
fi

start=$(date +%s)
cmake --build "$dir" -j "$jobs" "${targets[@]}"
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
