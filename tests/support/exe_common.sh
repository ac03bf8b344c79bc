# Shared by the scripts that run the desktop program (tests/host/exe_test.sh,
# tests/e2e/exe_e2e.sh). Sourced once the script has set case_name and
# program.

# exe_work_folder <inner case> <outer folder>: sets $work, the folder the
# program runs in. The inner case (the part of a run that xvfb-run starts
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

# Ends the script when xvfb-run or xwd is missing.
exe_need_xvfb() {
  if ! command -v xvfb-run >/dev/null || ! command -v xwd >/dev/null; then
    echo "FAIL: xvfb-run and xwd are needed (scripts/setup.sh installs them)"
    exit 1
  fi
}

# exe_screenshot <pid>: waits up to about five seconds for the window named
# Brindlewick, takes a screenshot a second after it appears (past its first
# frames), then waits for the program. Sets $shot (the .xwd file, empty
# without a window) and $status (the program's exit status).
exe_screenshot() {
  shot=""
  for _ in $(seq 1 50); do
    if xwd -silent -name Brindlewick -out "$work/probe.xwd" 2>/dev/null; then
      sleep 1
      xwd -silent -name Brindlewick -out "$work/shot.xwd" 2>/dev/null && shot="$work/shot.xwd"
      break
    fi
    sleep 0.1
  done
  wait "$1"
  status=$?
}
