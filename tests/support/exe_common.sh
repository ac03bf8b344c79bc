# Shared by the scripts that run the desktop program (tests/host/exe_test.sh,
# tests/e2e/exe_e2e.sh). Sourced once the script has set case_name and
# program.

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
    cp "$program" "$work/brindlewick"
  fi
}

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_line <file> <exact line>
expect_line() {
  grep -Fxq -- "$2" "$1" || fail "missing line in $(basename "$1"): $2"
}

reject_text() {
  if grep -Fq -- "$2" "$1"; then fail "unexpected text in $(basename "$1"): $2"; fi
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
# does, and the program's display check leaves just before its window comes.
exe_xvfb_run() {
  local screen=$1 dir number xvfb status
  shift
  dir=$(mktemp -d)
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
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
# turns SIGTERM into a quit event) and waits for it. The wait for the line
# ends early when the program ends, and gives up after 100 seconds. Sets
# $shot (the .xwd file; empty when the line or the window never came) and
# $status (the program's exit status).
exe_screenshot() {
  local pid=$1 line="[Window] frame $2 presented"
  shot=""
  for _ in $(seq 1 1000); do
    if grep -Fxq -- "$line" "$work/out.txt" 2>/dev/null; then
      xwd -silent -name Brindlewick -out "$work/shot.xwd" 2>/dev/null && shot="$work/shot.xwd"
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
}
