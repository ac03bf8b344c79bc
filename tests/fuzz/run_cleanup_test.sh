#!/usr/bin/env bash
# The fuzz runner (run.sh) removes its targets' scratch folders however a
# run ends: a target that aborts (as on a finding, a timeout or the memory
# limit, where no destructor runs), in a bounded and in a long run, and a
# runner stopped by SIGTERM or SIGINT while its workers run (the workers are
# stopped too). The targets here are stand-ins that make their folder as
# fuzz_support.h does and then abort or wait.
#
# usage: run_cleanup_test.sh <run.sh>
set -u
runner=$1
fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/fuzz"
# The stand-in: its scratch folder and a file in it, its process id and its
# folder's name on the FIFO $STAND_IN_FIFO when one is given, then an abort
# or a long wait.
cat >"$build/fuzz/fuzz_stand_in" <<'SCRIPT'
#!/usr/bin/env bash
dir=$(mktemp -d "${BWK_FUZZ_SCRATCH:?}/bwk-fuzz-XXXXXX") || exit 3
echo data >"$dir/input"
if [ -n "${STAND_IN_FIFO:-}" ]; then echo "$$ $dir" >"$STAND_IN_FIFO"; fi
case $STAND_IN in
  abort) kill -ABRT $$ ;;
  wait) exec sleep 100000 ;;
esac
SCRIPT
chmod +x "$build/fuzz/fuzz_stand_in"

# Folders of runs of this test's runners still on disk.
leftovers() {
  local base=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
  ls -d "$base/bwk-fuzz-run.$1."* 2>/dev/null
}

for mode in --bounded --long; do
  STAND_IN=abort BWK_FUZZ_WORKERS=2 bash "$runner" "$mode" 10 "$build" stand_in >"$build/out.txt" 2>&1 &
  pid=$!
  wait "$pid" && fail "$mode: an aborting target counted as a pass"
  grep -q "fuzz_stand_in: FAILED" "$build/out.txt" || fail "$mode: the finding was not reported"
  [ -z "$(leftovers "$pid")" ] || fail "$mode: scratch folders left after an abort: $(leftovers "$pid")"
done

for signal in TERM INT; do
  fifo=$build/ready
  rm -f "$fifo"
  mkfifo "$fifo"
  # SIGINT is ignored by a background job of a script unless set back.
  (trap - INT; STAND_IN=wait STAND_IN_FIFO=$fifo BWK_FUZZ_WORKERS=2 exec bash "$runner" --long 10 "$build" stand_in) \
    >"$build/out.txt" 2>&1 &
  pid=$!
  # Open for reading and writing, so that one worker's close is no end of
  # file before the other has written.
  exec 7<>"$fifo"
  read -r worker1 dir1 <&7
  read -r worker2 dir2 <&7
  exec 7<&-
  [ -d "$dir1" ] && [ -d "$dir2" ] || fail "$signal: the workers' folders were not made"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -ne 0 ] || fail "$signal: the stopped run counted as a pass"
  [ -z "$(leftovers "$pid")" ] || fail "$signal: scratch folders left: $(leftovers "$pid")"
  for w in "$worker1" "$worker2"; do
    if kill -0 "$w" 2>/dev/null; then
      fail "$signal: worker $w outlived the runner"
      kill "$w"
    fi
  done
done

[ "$fails" -eq 0 ] || exit 1
echo PASS
