#!/usr/bin/env bash
# Builds everything and runs every test twice: as built normally (build/,
# the system compiler; the test programs then once more, each one's cases
# shuffled with a fixed seed that is printed), then with AddressSanitizer and
# UndefinedBehaviorSanitizer under clang (build-asan/), where the fuzz
# targets of tests/fuzz also get a bounded run (2,000 executions each, fixed
# seed) as tests of their own. A third, small pass builds only the launcher's
# background-job tests with ThreadSanitizer (build-tsan/) and runs them.
# A fourth pass cross-builds for Windows with mingw-w64 and runs tests
# under Wine (scripts/windows-check.sh, build-windows/): the program
# (brindlewick.exe, against SDL2, stb and Dear ImGui built from Debian's
# source packages into .deps/) and the platform layer, runtime, console and
# machine tests; BWK_WINDOWS_CHECK=full adds the game tests,
# BWK_WINDOWS_CHECK=0 leaves the pass out.
# Each pass builds only what its tests run (the benchmarks are built by
# `cmake --build build`, not here), through the compiler cache when ccache
# is installed (scripts/setup.sh).
# The passes' tests run one pass after the other, but their builds do not
# wait: the later passes' builds (and the Windows pass's libraries) start
# at once, beside pass 1's, at a lower priority than the pass whose build
# or tests run, so that they take the cores it leaves idle (its build's
# serial stretches, the programs its tests wait on) and all of them while
# the run waits for them. Their output is kept in build-logs/ and shown
# when their pass comes.
# Each pass ends with a line of the minutes from the start of its build to
# the end of its tests ("pass 2 of 4: 11.3 min"), the run with the whole
# run's.
# Usage: ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
run_start=$(date +%s)
# minutes <label> <start>: prints the minutes since <start> (seconds).
minutes() {
  awk -v s=$(($(date +%s) - $2)) -v l="$1" 'BEGIN { printf "%s: %.1f min\n", l, s / 60 }'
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
minutes "packages and libraries" "$run_start"

# --- the builds ahead ------------------------------------------------------

logs=build-logs
mkdir -p "$logs"
ahead_pids=()
# kill_tree <pid>: the process and all below it.
kill_tree() {
  local c
  for c in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$c"; done
  kill "$1" 2>/dev/null || true
}
# Every build still running when the run ends early goes with it.
stop_ahead() {
  local p
  for p in "${ahead_pids[@]}"; do kill_tree "$p"; done
}
trap stop_ahead EXIT

# ahead <name> <niceness> <function>: runs the function in the background
# at the niceness given, its output in build-logs/<name>.log, the time it
# ended in build-logs/<name>.end. Its start time goes into <name>_start,
# its process into <name>_pid.
ahead() {
  local name=$1 niceness=$2 fn=$3
  printf -v "${name}_start" '%s' "$(date +%s)"
  rm -f "$logs/$name.end"
  (
    trap 'date +%s >"$logs/$name.end"' EXIT
    renice -n "$niceness" -p "$BASHPID" >/dev/null
    "$fn"
  ) >"$logs/$name.log" 2>&1 &
  printf -v "${name}_pid" '%s' "$!"
  ahead_pids+=("$!")
}
# joined <name>: waits for the build started by ahead, shows its output,
# and fails when it failed. Sets <name>_built to the time it ended.
joined() {
  local pid_var=${1}_pid
  local rc=0
  wait "${!pid_var}" || rc=$?
  cat "$logs/$1.log"
  printf -v "${1}_built" '%s' "$(cat "$logs/$1.end" 2>/dev/null || date +%s)"
  return $rc
}
# pass_minutes <label> <name> <tests' start>: the pass's line, from the
# start of its build ahead to now, with the build's minutes and the tests'.
pass_minutes() {
  local start_var=${2}_start built_var=${2}_built
  awk -v a="${!start_var}" -v b="${!built_var:-${!start_var}}" -v t="$3" -v c="$(date +%s)" -v l="$1" 'BEGIN {
    printf "%s: %.1f min (its build %.1f, beside the passes before it; its tests %.1f)\n",
      l, (c - a) / 60, (b - a) / 60, (c - t) / 60 }'
}

build_asan() {
  # The test programs' own code without optimisation here too, but for the
  # game tests': under the sanitizers their kit's code is where they spend
  # their time (tests/game/extra.cmake).
  CC=clang CXX=clang++ bwk_configure build-asan RelWithDebInfo -DBWK_FUZZ=ON -DBWK_BUILD_BENCH=OFF -DBWK_TEST_CODE_FLAGS=-O0 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" -DBWK_FUZZ_RUNS=2000
  cmake --build build-asan -j "$jobs"
}
build_tsan() {
  CC=clang CXX=clang++ bwk_configure build-tsan RelWithDebInfo -DBWK_TSAN=ON -DBWK_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
  cmake --build build-tsan -j "$jobs" --target tests_prep_jobs
}
build_windows() {
  # The libraries (scripts/deps.sh; nothing to do once they are in the
  # store), the cross-build and the program's checks.
  BWK_JOBS=$jobs BWK_WINDOWS_CHECK=$windows BWK_WINDOWS_STEP=build scripts/windows-check.sh build-windows
}

# The builds ahead get little of the cores while the pass whose turn it is
# builds or tests, and all of them while the run waits for them. The
# Windows libraries' builds run long stretches on one core (SDL2's
# configure step alone takes two minutes): the Windows build goes with the
# same share as pass 2's, so that those stretches run beside the other
# work rather than alone at the end.
ahead asan 10 build_asan
ahead tsan 19 build_tsan
[ "$passes" = 4 ] && ahead windows 10 build_windows

# --- the passes ------------------------------------------------------------

echo "== pass 1 of $passes: normal build (build/)"
pass1_start=$(date +%s)
# Line tables only: full debug info costs more build time than it is worth
# here. The test programs' own code is built without optimisation (it
# compiles in about half the time); the code under test keeps -O2.
bwk_configure build RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DBWK_TEST_CODE_FLAGS=-O0
cmake --build build -j "$jobs" --target bwk_tests
(cd build && ctest --output-on-failure -j "$jobs") || status=1
# Every test program once more, its cases in a shuffled order, so that no
# case passes only after what an earlier one left behind. The seed is fixed
# (BWK_SHUFFLE_SEED gives another one) and printed: the same order runs
# again with GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed>.
shuffle_seed=${BWK_SHUFFLE_SEED:-88}
shuffle_start=$(date +%s)
echo "(the test programs again, shuffled: GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$shuffle_seed)"
(cd build && GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$shuffle_seed ctest --output-on-failure -j "$jobs" -R '^tests_') ||
  status=1
minutes "shuffled run" "$shuffle_start"
minutes "pass 1 of $passes" "$pass1_start"

echo "== pass 2 of $passes: sanitized build with fuzz targets (build-asan/)"
tests_start=
if joined asan; then
  tests_start=$(date +%s)
  echo "(fuzz runs: executions per target in build-asan/fuzz/logs/, crashing inputs in build-asan/fuzz/artifacts/)"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  # The whole-program runs (host_exe_*) open a window under Xvfb; the
  # system's GL driver is unloaded before the leak check at exit, so the
  # blocks its globals held look leaked. They are checked for every memory
  # error but leaks, in a second ctest call.
  (cd build-asan && ctest --output-on-failure -j "$jobs" -E '^host_exe_') || status=1
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -R '^host_exe_') || status=1
else
  echo "pass 2: the build failed"
  status=1
fi
pass_minutes "pass 2 of $passes" asan "${tests_start:-$(date +%s)}"

echo "== pass 3 of $passes: background-job tests under ThreadSanitizer (build-tsan/)"
tests_start=
if joined tsan; then
  tests_start=$(date +%s)
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -R '^tests_prep_jobs$') || status=1
else
  echo "pass 3: the build failed"
  status=1
fi
pass_minutes "pass 3 of $passes" tsan "${tests_start:-$(date +%s)}"

if [ "$passes" = 4 ]; then
  echo "== pass 4 of 4: Windows cross-build, tests under Wine (build-windows/)"
  # A failed build is reported again by the Windows check's own call,
  # which finds whatever was built.
  joined windows || true
  tests_start=$(date +%s)
  BWK_JOBS=$jobs BWK_WINDOWS_CHECK=$windows scripts/windows-check.sh build-windows || status=1
  pass_minutes "pass 4 of 4" windows "$tests_start"
fi
minutes "whole run" "$run_start"
exit $status
