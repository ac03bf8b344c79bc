#!/usr/bin/env bash
# Runs the fuzz targets of a BWK_FUZZ build.
#
#   tests/fuzz/run.sh --bounded RUNS BUILD_DIR [NAME...]
#       each target for RUNS executions, from its seeds only, with a fixed
#       random seed (the CI run: the same inputs on any machine, however
#       fast or loaded);
#   tests/fuzz/run.sh --long RUNS BUILD_DIR [NAME...]
#       each target for RUNS executions in all, one target after another,
#       shared out among one worker per core (BWK_FUZZ_WORKERS overrides),
#       growing a kept corpus in BUILD_DIR/fuzz/corpus/NAME.
#
# NAME is a target without its fuzz_ prefix (cart_image, rom_file, ...);
# none means every target that was built. Crashing inputs are written to
# BUILD_DIR/fuzz/artifacts/; the log of each run is BUILD_DIR/fuzz/logs/NAME.log.
# Exit status 0 when no target found anything.
#
# The targets' scratch folders (fuzz_support.h) go into one folder of this
# run, named by BWK_FUZZ_SCRATCH, which is removed however the run ends: a
# finding, a timeout or the memory limit (a target that aborts leaves its
# folder behind), SIGINT or SIGTERM (the workers are stopped first). A run
# folder left by a runner that was killed outright is removed by the next
# run.
set -euo pipefail

usage() {
  echo "usage: $0 --bounded RUNS | --long RUNS  BUILD_DIR [NAME...]" >&2
  exit 2
}

[ $# -ge 3 ] || usage
mode=$1 amount=$2 build=$(cd "$3" && pwd)
shift 3
case "$mode" in --bounded | --long) ;; *) usage ;; esac
[[ "$amount" =~ ^[0-9]+$ ]] || usage

fuzz_dir=$build/fuzz
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for exe in "$fuzz_dir"/fuzz_*; do
    [ -x "$exe" ] || continue
    n=${exe##*/fuzz_}
    [ "$n" = make_seeds ] && continue
    names+=("$n")
  done
fi
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in $fuzz_dir (configure with -DBWK_FUZZ=ON)" >&2; exit 2; }

mkdir -p "$fuzz_dir/artifacts" "$fuzz_dir/logs"

# The run's scratch folder, in memory when the system offers one.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
for old in "$scratch_base"/bwk-fuzz-run.*; do
  [ -d "$old" ] || continue
  owner=${old#"$scratch_base"/bwk-fuzz-run.}
  owner=${owner%%.*}
  [[ "$owner" =~ ^[0-9]+$ ]] && ! kill -0 "$owner" 2>/dev/null && rm -rf "$old"
done
scratch_run=$(mktemp -d "$scratch_base/bwk-fuzz-run.$$.XXXXXX")
export BWK_FUZZ_SCRATCH=$scratch_run
running=()  # the targets' processes now running
stop_workers() {
  local p
  for p in "${running[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${running[@]}"; do wait "$p" 2>/dev/null || true; done
  running=()
}
trap 'rm -rf "$scratch_run"' EXIT
trap 'stop_workers; exit 130' INT
trap 'stop_workers; exit 143' TERM
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Common libFuzzer flags: the loaders' own messages are discarded (the
# targets report broken invariants on a copy of standard error).
common=(-max_len=4096 -close_fd_mask=3 -print_final_stats=1 -timeout=30 -rss_limit_mb=2560)

# Executions a run reported, 0 when its log has no final statistics.
executions() {
  local n
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1)
  echo "${n:-0}"
}

report_failure() {
  local name=$1 log=$2
  printf 'fuzz_%s: FAILED; log %s\n' "$name" "$log"
  grep -E '^(\*\*\*|    |==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)|runtime error' "$log" |
    head -20 || true
}

run_bounded() {
  local name=$1 exe=$fuzz_dir/fuzz_$1 seeds=$fuzz_dir/seeds/$1 log=$fuzz_dir/logs/$1.log
  local corpus=$fuzz_dir/work/$1 start=$SECONDS status=0
  [ -x "$exe" ] || { echo "fuzz_$name: not built" >&2; return 1; }
  mkdir -p "$seeds"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  # In the background, so that a signal to the runner is acted on at once.
  "$exe" "${common[@]}" -seed=1 -runs="$amount" -artifact_prefix="$fuzz_dir/artifacts/$name-" \
    "$corpus" "$seeds" >"$log" 2>&1 &
  running=($!)
  wait "${running[0]}" || status=$?
  running=()
  if [ $status -ne 0 ]; then
    report_failure "$name" "$log"
    return $status
  fi
  printf 'fuzz_%s: %s executions in %d s, corpus %d inputs, no findings\n' \
    "$name" "$(executions "$log")" $((SECONDS - start)) "$(find "$corpus" -type f | wc -l)"
}

run_long() {
  local name=$1 exe=$fuzz_dir/fuzz_$1 seeds=$fuzz_dir/seeds/$1
  local corpus=$fuzz_dir/corpus/$1 start=$SECONDS
  [ -x "$exe" ] || { echo "fuzz_$name: not built" >&2; return 1; }
  mkdir -p "$seeds" "$corpus"
  local workers=${BWK_FUZZ_WORKERS:-$(nproc 2>/dev/null || echo 2)}
  local each=$(((amount + workers - 1) / workers)) pids=() w
  for ((w = 1; w <= workers; w++)); do
    "$exe" "${common[@]}" -seed="$w" -runs="$each" -artifact_prefix="$fuzz_dir/artifacts/$name-" \
      "$corpus" "$seeds" >"$fuzz_dir/logs/$name.long.$w.log" 2>&1 &
    pids+=($!)
  done
  running=("${pids[@]}")
  local failed=0 total=0
  for ((w = 1; w <= workers; w++)); do
    wait "${pids[$((w - 1))]}" || { failed=1; report_failure "$name" "$fuzz_dir/logs/$name.long.$w.log"; }
    total=$((total + $(executions "$fuzz_dir/logs/$name.long.$w.log")))
  done
  running=()
  printf 'fuzz_%s: %d executions in %d s (%d workers), corpus %d inputs, %s\n' "$name" "$total" \
    $((SECONDS - start)) "$workers" "$(find "$corpus" -type f | wc -l)" \
    "$([ $failed -eq 0 ] && echo 'no findings' || echo 'FINDINGS')"
  return $failed
}

failed=0
for name in "${names[@]}"; do
  if [ "$mode" = --bounded ]; then
    run_bounded "$name" || failed=1
  else
    run_long "$name" || failed=1
  fi
done
exit $failed
