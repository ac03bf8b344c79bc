#!/usr/bin/env bash
# The Windows check: cross-builds for 64-bit Windows with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) the program, bin/brindlewick.exe (a
# GUI-subsystem program with SDL2 linked in statically), and test programs,
# then runs the tests under Wine through CTest, which prints its usual
# summary. SDL2, stb and Dear ImGui for the target are built first from
# Debian's source packages by scripts/deps.sh (once; the cache in .deps/
# keeps them). The minutes the build and the run took are printed at the
# end. By default the check builds and runs the tests of the platform layer
# (tests_platform, its dialog cases on a display), the runtime, the console,
# the machine, the differential cartridges against the reference console's
# stored facts (tests_reference) and the colour-emoji renderer, and the
# program-level cases of
# brindlewick.exe (tests/host/wine_exe.cmake); with BWK_WINDOWS_CHECK=full
# the game's as well (they cost more than the rest together, see docs/BUILDING.md).
# The Linux program the launcher's screenshot is compared with is
# build/bin/brindlewick (test.sh's), else build-release/bin/brindlewick
# (run.sh's); BWK_LINUX_PROGRAM names another.
# BWK_WINDOWS_STEP=build stops after the build and the program's checks
# (test.sh builds ahead this way, beside the passes before this one; its
# later call finds everything built).
# Usage: [BWK_WINDOWS_CHECK=full] scripts/windows-check.sh [build dir, default build-windows]
# Packages: g++-mingw-w64-x86-64 googletest wine64 wine, dpkg-dev for the
# source packages, xvfb and x11-apps (xwd) for the windowed cases (test.sh
# installs them through scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
jobs=${BWK_JOBS:-$(nproc 2>/dev/null || echo 2)}

start=$(date +%s)
# The target's SDL2, stb and Dear ImGui; a failure to fetch or build them
# fails the check.
scripts/deps.sh windows
# The build in the store the link points at: another build (a changed
# recipe or compiler) configures the folder afresh.
deps=$(readlink -f "${BWK_DEPS_DIR:-$PWD/.deps}/mingw")

# The compiler cache, as for the other passes (scripts/setup.sh).
source scripts/setup.sh
if [ ! -f "$dir/build.ninja" ] || ! grep -qx "BWK_SDL2_WINDOWS_DIR:PATH=$deps" "$dir/CMakeCache.txt"; then
  rm -f "$dir/CMakeCache.txt"
  # -O1 without debug information, the test programs' own code without
  # optimisation: they build in about half the time of -O2 -g1 and still
  # run in well under a minute.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
    -DBWK_TEST_CODE_FLAGS=-O0 -DBWK_SDL2_WINDOWS_DIR="$deps" "${BWK_CCACHE_LAUNCHER[@]}"
fi

targets=(--target brindlewick bwk_wine_exe_tools tests_platform tests_runtime tests_console tests_machine tests_launcher
         tests_reference)
tests=(-R '^(tests_(platform|platform\.dialogs|runtime|console(\.[a-z]+)?|machine|launcher|reference)|(host|launcher|e2e)_exe_.*)$')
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
# Its resources (host/windows/brindlewick.rc.in): an icon with its group,
# the version information and the application manifest.
for type in 03:icon 0e:icon\ group 10:version\ information 18:manifest; do
  if ! grep -Eq "^[0-9a-f]{3}   Entry: ID: 0x0000${type%%:*}," <<<"$headers"; then
    echo "Windows check: $exe has no ${type#*:} resource" >&2
    exit 1
  fi
done
if ! grep -q 'PerMonitorV2' <(strings "$exe") || ! grep -qx 'Brindlewick - native desktop edition' <(strings -el "$exe"); then
  echo "Windows check: $exe lacks its manifest's DPI awareness or its version description" >&2
  exit 1
fi
built=$(date +%s)
if [ "${BWK_WINDOWS_STEP:-}" = build ]; then
  awk -v b=$((built - start)) 'BEGIN { printf "Windows check: build %.1f min\n", b / 60 }'
  exit 0
fi

# A Wine prefix of the build's own, made once, quietly.
export WINEPREFIX="$PWD/$dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# Wine's desktop process (explorer) chooses the display driver of every
# program that runs under the server, and it is started by whichever
# program needs it first. It is started here, once, on an X display of the
# pass's own that lives as long as the pass, and kept by a program that
# waits on a pipe: otherwise a case without a display could start it with
# no driver at all, or a windowed case's Xvfb could take it down with it.
# Each windowed case still shows its windows on an Xvfb of its own; the
# cases without a window run with no display. The server and Wine's own
# services start here too, before the tests: started by a test program
# they would hold its output pipe open and CTest would wait for them until
# the time limit.
# Wine gives every program the size of the desktop's display, whichever
# display its windows are on (a window is made to fit that size): every
# windowed case's display has that size too (BWK_EXE_SCREEN).
export BWK_EXE_SCREEN=1920x1080x24
mkdir -p "$WINEPREFIX"
exec 7< <(Xvfb -displayfd 1 -screen 0 "$BWK_EXE_SCREEN" -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
read -r -t 60 display_number <&7 || { echo "Windows check: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display_number" "$wine" wineboot -i >/dev/null 2>&1 </dev/null
"$wineserver" -p >/dev/null 2>&1 </dev/null || true
exec 8> >(DISPLAY=":$display_number" "$wine" cmd.exe >/dev/null 2>&1)
unset DISPLAY
# The desktop comes up in the background: the tests start once it takes
# windows (a windowed case started before that gets none).
ready=$(find "$dir" -name bwk_desktop_ready.exe -print -quit)
if [ -n "$ready" ] && ! "$wine" "$ready" </dev/null >/dev/null; then
  echo "Windows check: Wine's desktop took no window" >&2
fi
# The Linux program the launcher's screenshot is compared with: the one of
# the normal build (test.sh's first pass), else run.sh's, when one is there.
if [ -n "${BWK_LINUX_PROGRAM:-}" ]; then
  references=("$BWK_LINUX_PROGRAM")
else
  references=("$PWD/build/bin/brindlewick" "$PWD/build-release/bin/brindlewick")
fi
reference=""
for candidate in "${references[@]}"; do
  if [ -x "$candidate" ]; then
    reference=$candidate
    break
  fi
done
if [ -n "$reference" ]; then
  echo "Windows check: the launcher's screenshot is compared with $reference"
  export BWK_EXE_REFERENCE=$reference
else
  echo "Windows check: no Linux program at ${references[*]}; the launcher's screenshot is not compared with Linux's"
fi
status=0
(cd "$dir" && ctest --output-on-failure -j "$jobs" "${tests[@]}") || status=1
# The desktop's keeper, the prefix's server and services and the display go
# with the run.
exec 8>&-
"$wineserver" -k >/dev/null 2>&1 || true
kill "$xvfb_pid" 2>/dev/null || true
done_at=$(date +%s)

awk -v b=$((built - start)) -v r=$((done_at - built)) 'BEGIN {
  printf "Windows check: build %.1f min, Wine run %.1f min, together %.1f min\n", b / 60, r / 60, (b + r) / 60 }'
exit $status
