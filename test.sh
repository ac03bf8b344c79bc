#!/usr/bin/env bash
# Builds everything and runs every test twice: as built normally (build/,
# the system compiler), then with AddressSanitizer and
# UndefinedBehaviorSanitizer under clang (build-asan/), where the fuzz
# targets of tests/fuzz also get a bounded run (2,000 executions each, fixed
# seed) as tests of their own. A third, small pass builds only the launcher's
# background-job tests with ThreadSanitizer (build-tsan/) and runs them.
# A fourth pass cross-builds for Windows with mingw-w64 and runs tests
# under Wine (scripts/windows-check.sh, build-windows/): the program
# (brindlewick.exe, against SDL2, stb and Dear ImGui built from Debian's
# source packages into .deps/) and the platform layer, runtime, console and
# machine tests; BWK_WINDOWS_CHECK=full adds the game tests,
# BWK_WINDOWS_CHECK=0 leaves the pass out. Its libraries are built from
# pass 1's tests on, beside the other passes.
# Each pass builds only what its tests run (the benchmarks are built by
# `cmake --build build`, not here), through the compiler cache when ccache
# is installed (scripts/setup.sh). Each pass ends with a line of the
# minutes it took ("pass 2 of 4: 11.3 min"), the run with the whole run's.
# Usage: ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
run_start=$(date +%s)
pass_start=$run_start
# minutes <label>: prints the minutes since the last call (or the start).
minutes() {
  local now
  now=$(date +%s)
  awk -v s=$((now - pass_start)) -v l="$1" 'BEGIN { printf "%s: %.1f min\n", l, s / 60 }'
  pass_start=$now
}
source scripts/setup.sh
windows=${BWK_WINDOWS_CHECK:-1}
if [ "$windows" = 0 ]; then
  bwk_install_packages
else
  bwk_install_packages "${BWK_WINDOWS_PACKAGES[@]}"
fi
jobs=$(nproc 2>/dev/null || echo 2)
status=0
# Dear ImGui for the Linux builds, from Debian's source package (once; the
# Windows pass builds its own libraries the same way).
BWK_JOBS=$jobs scripts/deps.sh linux

passes=3
[ "$windows" != 0 ] && passes=4
minutes "packages and libraries"

echo "== pass 1 of $passes: normal build (build/)"
# Line tables only: full debug info costs more build time than it is worth
# here. The test programs' own code is built without optimisation (it
# compiles in about half the time); the code under test keeps -O2.
bwk_configure build RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DBWK_TEST_CODE_FLAGS=-O0
cmake --build build -j "$jobs" --target bwk_tests
deps_pid=
trap '[ -z "$deps_pid" ] || kill "$deps_pid" 2>/dev/null || true' EXIT
if [ "$passes" = 4 ]; then
  # The Windows pass's libraries (scripts/deps.sh; nothing to do once they
  # are in the store) are built from here on, beside the tests, which leave
  # the cores idle while they wait on the programs they start; their lines
  # are shown before pass 4.
  BWK_JOBS=$jobs scripts/deps.sh windows >build/deps-windows.log 2>&1 &
  deps_pid=$!
fi
(cd build && ctest --output-on-failure -j "$jobs") || status=1
minutes "pass 1 of $passes"

echo "== pass 2 of $passes: sanitized build with fuzz targets (build-asan/)"
# The test programs' own code without optimisation here too, but for the
# game tests': under the sanitizers their kit's code is where they spend
# their time (tests/game/extra.cmake).
CC=clang CXX=clang++ bwk_configure build-asan RelWithDebInfo -DBWK_FUZZ=ON -DBWK_BUILD_BENCH=OFF -DBWK_TEST_CODE_FLAGS=-O0 \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" -DBWK_FUZZ_RUNS=2000
cmake --build build-asan -j "$jobs"
echo "(fuzz runs: executions per target in build-asan/fuzz/logs/, crashing inputs in build-asan/fuzz/artifacts/)"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# The whole-program runs (host_exe_*) open a window under Xvfb; the system's
# GL driver is unloaded before the leak check at exit, so the blocks its
# globals held look leaked. They are checked for every memory error but
# leaks, in a second ctest call.
(cd build-asan && ctest --output-on-failure -j "$jobs" -E '^host_exe_') || status=1
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -R '^host_exe_') || status=1
minutes "pass 2 of $passes"

echo "== pass 3 of $passes: background-job tests under ThreadSanitizer (build-tsan/)"
CC=clang CXX=clang++ bwk_configure build-tsan RelWithDebInfo -DBWK_TSAN=ON -DBWK_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
cmake --build build-tsan -j "$jobs" --target tests_prep_jobs
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -R '^tests_prep_jobs$') || status=1
minutes "pass 3 of $passes"

if [ "$passes" = 4 ]; then
  echo "== pass 4 of 4: Windows cross-build, tests under Wine (build-windows/)"
  # A failure here is reported again by the Windows check's own call.
  wait "$deps_pid" || true
  cat build/deps-windows.log
  BWK_JOBS=$jobs BWK_WINDOWS_CHECK=$windows scripts/windows-check.sh build-windows || status=1
  minutes "pass 4 of 4"
fi
pass_start=$run_start
minutes "whole run"
exit $status
