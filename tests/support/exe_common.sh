# Shared by the scripts that run the desktop program (tests/host/exe_test.sh,
# tests/launcher/window_exe.sh, tests/e2e/exe_e2e.sh). Sourced once the
# script has set case_name and program.
#
# Under Wine (a Windows build's tests, tests/host/wine_exe.cmake) BWK_EXE_WINE
# names wine: the program is then brindlewick.exe, run through wine, and so
# are the helper programs (exe_tool). The program takes and prints Windows
# paths, in which the Linux file system's root is drive Z: (exe_path);
# BWK_EXE_CLOSE names the helper that closes its window.
exe_wine=${BWK_EXE_WINE:-}
exe_file=brindlewick
exe_cmd=(./brindlewick)
if [ -n "$exe_wine" ]; then
  exe_file=brindlewick.exe
  exe_cmd=("$exe_wine" ./brindlewick.exe)
  export WINEDEBUG=${WINEDEBUG:--all}
fi

# exe_tool <program> [args...]: a helper program of the build; what it
# prints has plain line ends.
exe_tool() {
  if [ -n "$exe_wine" ]; then
    (set -o pipefail; "$exe_wine" "$@" | tr -d '\r')
  else
    "$@"
  fi
}

# exe_path <absolute Linux path>: the same path as the program takes and
# prints it.
exe_path() {
  if [ -n "$exe_wine" ]; then
    local p="Z:$1"
    printf '%s' "${p//\//\\}"
  else
    printf '%s' "$1"
  fi
}

# exe_work_folder <inner case> <outer folder>: sets $work, the folder the
# program runs in. The inner case (the part of a run that exe_xvfb_run starts
# again) takes the outer run's folder, which already holds the program; any
# other case gets a fresh folder, removed on exit, with the program copied
# in: it keeps config.ini, keybinds.ini and rom.cfg beside itself.
exe_work_folder() {
  if [ "$case_name" = "$1" ]; then
    work=$2
  else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$program" "$work/$exe_file"
  fi
}

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# exe_text <file>: the file's text with Windows line ends made plain (the
# Windows program's standard output and error end their lines in CR LF).
exe_text() {
  tr -d '\r' <"$1" 2>/dev/null
}

# expect_line <file> <exact line>
expect_line() {
  exe_text "$1" | grep -Fxq -- "$2" || fail "missing line in $(basename "$1"): $2"
}

# expect_text <file> <text anywhere>
expect_text() {
  exe_text "$1" | grep -Fq -- "$2" || fail "missing text in $(basename "$1"): $2"
}

reject_text() {
  if exe_text "$1" | grep -Fq -- "$2"; then fail "unexpected text in $(basename "$1"): $2"; fi
}

# Ends the script when Xvfb or xwd is missing.
exe_need_xvfb() {
  if ! command -v Xvfb >/dev/null || ! command -v xwd >/dev/null; then
    echo "FAIL: Xvfb and xwd are needed (scripts/setup.sh installs them)"
    exit 1
  fi
}

# exe_xvfb_run <WxHxD> <command...>: runs the command with DISPLAY on an X
# server of its own and returns its status. Xvfb chooses a free display
# number itself and writes it to a pipe once it accepts connections
# (-displayfd), so runs started side by side never take one another's
# display, as the numbers xvfb-run -a guesses can. -noreset: an X server
# resets itself when its last client leaves and refuses connections while it
# does. With exe_xvfb_reset=1 the server resets as a desktop's does (the
# case that checks the program against those resets).
exe_xvfb_reset=${exe_xvfb_reset:-0}
exe_xvfb_run() {
  local screen=$1 dir number xvfb status reset=(-noreset)
  shift
  [ "$exe_xvfb_reset" = 1 ] && reset=()
  # Under Wine, the size of the desktop's display that scripts/windows-check.sh
  # gives every program (windows are fitted and placed on that one).
  [ -z "$exe_wine" ] || screen=${BWK_EXE_SCREEN:-$screen}
  dir=$(mktemp -d)
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "${reset[@]}" 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  read -r number <"$dir/display"
  if [ -z "$number" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$dir/xvfb.log"
    wait "$xvfb"
    rm -rf "$dir"
    return 1
  fi
  DISPLAY=":$number" "$@"
  status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
  return $status
}

# exe_screenshot <pid> <frame>: waits for the program (started in the
# background with BWK_DIAG_PRESENTED=<frame>, its standard output going to
# $work/out.txt) to print that the frame has been presented, then takes a
# screenshot of the window named Brindlewick, asks the program to quit (SDL
# turns SIGTERM into a quit event; under Wine its window is asked to close)
# and waits for it. The wait for the line ends early when the program ends,
# and gives up after 100 seconds. Sets $shot (the .xwd file; empty when the
# line or the window never came) and $status (the program's exit status).
exe_screenshot() {
  local pid=$1 line="[Window] frame $2 presented"
  shot=""
  for _ in $(seq 1 1000); do
    if exe_text "$work/out.txt" | grep -Fxq -- "$line"; then
      xwd -silent -name Brindlewick -out "$work/shot.xwd" 2>/dev/null && shot="$work/shot.xwd"
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$exe_wine" ]; then
    # The closing of the window is the quit; failing that, the program is
    # stopped (and its exit status then fails the case).
    exe_tool "$BWK_EXE_CLOSE" "$(exe_path "$work/$exe_file")" Brindlewick >/dev/null 2>&1 || kill -TERM "$pid" 2>/dev/null
  else
    kill -TERM "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
}

# exe_read_box <pid> <title>: under Wine, waits for the message box of that
# title the program (started in the background) shows, reads it and presses
# its button (BWK_EXE_READ_BOX names the helper), then waits for the
# program. The wait for the box ends early when the program ends, and gives
# up after 100 seconds. Sets $box (the box's text, empty when none came)
# and $status (the program's exit status).
exe_read_box() {
  local pid=$1 title=$2
  box=""
  for _ in $(seq 1 1000); do
    if box=$(exe_tool "$BWK_EXE_READ_BOX" "$(exe_path "$work/$exe_file")" "$title" 2>/dev/null); then
      break
    fi
    box=""
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$pid"
  status=$?
}
