#!/usr/bin/env bash
# Installs, builds once and runs every test suite. Each suite is a script
# tools/test.d/NN-name.sh. The suites share nothing but the build, so they run
# in lanes side by side (TEST_LANES, default 2). Each suite's output is kept
# whole and printed when it ends; the exit code is non-zero when any suite
# failed.
#
# Nothing may stall the run: the build has TEST_BUILD_TIMEOUT seconds (default
# 1800), every suite TEST_SUITE_TIMEOUT (default 1800); then it is stopped with
# its whole process group and reported as failed. Every process a suite
# started carries MIROVEL_TEST_RUN in its environment, so what it left behind
# (servers and browsers run in their own process groups) is ended after it too.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TZ=${TEST_TZ:-America/New_York}   # never Asia/Shanghai: date rules must not depend on it
# One time scale: every limit that exists to catch a hang (the build's and the
# suites', node's per-file and CTest's per-case limits, Vitest's case limit,
# the end-to-end harness waits) is its default times TEST_TIME_SCALE.
export TEST_TIME_SCALE=${TEST_TIME_SCALE:-1}
if ! [[ "$TEST_TIME_SCALE" =~ ^[1-9][0-9]?$ ]]; then
  echo "TEST_TIME_SCALE must be a whole number from 1 to 99, not '$TEST_TIME_SCALE'" >&2
  exit 2
fi
build_limit=${TEST_BUILD_TIMEOUT:-$((1800 * TEST_TIME_SCALE))}
suite_limit=${TEST_SUITE_TIMEOUT:-$((2700 * TEST_TIME_SCALE))}
run_id="run$$x$RANDOM"

# One CPU budget: the lanes share the cores this run may use (nproc follows
# taskset), so each suite sizes its own parallelism from TEST_CORES, its
# lane's share, instead of assuming the whole machine.
lanes=${TEST_LANES:-2}
[ "$lanes" -ge 1 ] 2>/dev/null || lanes=1
cores=$(nproc)
share=$((cores / lanes))
[ "$share" -ge 1 ] || share=1
export TEST_CORES=${TEST_CORES:-$share}
# TEST_LOAD=N: N busy processes on the same cores beside the suites, to see
# on a quiet machine what a busy one does to the run.
load=${TEST_LOAD:-0}
if ! [[ "$load" =~ ^[0-9]+$ ]] || [ "$load" -gt 64 ]; then
  echo "TEST_LOAD must be a whole number from 0 to 64, not '$load'" >&2
  exit 2
fi

# Wall and processor seconds of a command (user + system, its children
# included), as "<wall> <cpu>" in the file named first.
timed() {
  local out=$1 TIMEFORMAT='%R %U %S' status
  shift
  # the command keeps its own standard error (fd 3); only the timing goes to the file
  { time "$@" 2>&3; } 3>&2 2>"$out.time" && status=0 || status=$?
  awk '{ printf "%d %d\n", $1 + 0.5, $2 + $3 + 0.5 }' "$out.time" >"$out"
  return $status
}

# Ends every process whose marker matches the pattern $1 (SIGTERM, then
# SIGKILL for what is still there); prints what it ended.
end_marked() {
  local pids pid names=()
  pids=$(grep -lsz "^MIROVEL_TEST_RUN=$1" /proc/[0-9]*/environ | cut -d/ -f3)
  [ -n "$pids" ] || return 0
  for pid in $pids; do names+=("$(cat "/proc/$pid/comm" 2>/dev/null || echo "$pid")"); done
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null
  for _ in 1 2 3 4 5; do
    pids=$(grep -lsz "^MIROVEL_TEST_RUN=$1" /proc/[0-9]*/environ | cut -d/ -f3)
    [ -n "$pids" ] || break
    sleep 1
  done
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  echo "${names[*]}"
}

# Runs a command with a time limit and a marker; its status, or 124 when the
# limit stopped it.
limited() {
  local limit=$1 marker=$2 status
  shift 2
  MIROVEL_TEST_RUN=$marker timeout --kill-after=30 "$limit" "$@" </dev/null && status=0 || status=$?
  # timeout says 124, or 137 when the command had to be killed after the signal
  [ "$status" -ne 137 ] || status=124
  return "$status"
}

end_load() {
  [ ${#loaders[@]} -eq 0 ] || { kill "${loaders[@]}" 2>/dev/null; wait "${loaders[@]}" 2>/dev/null; }
  loaders=()
}

interrupted() {
  trap - INT TERM
  echo "::: interrupted; ending the suites" >&2
  end_load
  [ -n "${builder:-}" ] && kill "$builder" 2>/dev/null
  [ -n "${ticker:-}" ] && kill "$ticker" 2>/dev/null
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null
  end_marked "$run_id-" >/dev/null
  exit 130
}
pids=()
loaders=()
trap interrupted INT TERM

total_start=$(date +%s)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test-all.XXXXXX")
# In the background: bash runs a trap only once the foreground command has
# ended, so an interruption would wait for the whole build.
timed "$scratch/build" limited "$build_limit" "$run_id-build" "$root/tools/build.sh" &
builder=$!
wait "$builder" && status=0 || status=$?
builder=""
end_marked "$run_id-build\$" >/dev/null
if [ "$status" -ne 0 ]; then
  [ "$status" -eq 124 ] && echo "build stopped after $build_limit s (TEST_BUILD_TIMEOUT)"
  echo "build failed"
  rm -rf "$scratch"
  exit 1
fi
read -r wall build_cpu <"$scratch/build"
rm -rf "$scratch"
echo "::: build done in $wall s (processor time $build_cpu s)"
echo "::: $cores cores, $lanes lanes, $TEST_CORES per suite (TEST_CORES), time scale $TEST_TIME_SCALE, load $load"

# The load runs beside the suites only, not the build, on the run's own cores
# (a child keeps its parent's affinity). Its process ids are kept, and every
# way out of the run ends them by id.
for _ in $(seq "$load"); do
  # bounded by the run itself: a loader ends when the run's shell is gone
  MIROVEL_TEST_RUN=$run_id-load bash -c 'while kill -0 "$0" 2>/dev/null; do for ((i = 0; i < 100000; i++)); do :; done; done' "$$" </dev/null >/dev/null 2>&1 &
  loaders+=($!)
done

# the end-to-end suites save a screenshot of every page and window they check
export E2E_SCREENSHOT_DIR=${E2E_SCREENSHOT_DIR:-$root/build/e2e-screenshots}
rm -rf "$E2E_SCREENSHOT_DIR"
mkdir -p "$E2E_SCREENSHOT_DIR"

logs=$(mktemp -d "${TMPDIR:-/tmp}/test-all.XXXXXX")
trap 'end_load; rm -rf "$logs"' EXIT

# One queue, longest suites first (as measured on 2 cores, the front end's
# units the longest), so the lanes end close together; every lane takes the
# next suite when it is free. Suites not named here go last, in name order.
longest_first=(40-web-unit 50-browser-e2e 60-windows-wine 30-desktop-e2e 20-local-service 12-fuzz-short 10-host-unit 05-test-command)
queue="$logs/.queue"
: >"$queue"
for name in "${longest_first[@]}"; do
  [ -f "$root/tools/test.d/$name.sh" ] && echo "$root/tools/test.d/$name.sh" >>"$queue"
done
for suite in "$root"/tools/test.d/*.sh; do
  [ -f "$suite" ] || continue
  grep -qxF "$suite" "$queue" || echo "$suite" >>"$queue"
done

next_suite() {
  {
    flock 8
    head -n 1 "$queue"
    sed -i 1d "$queue"
  } 8>"$logs/.queue-lock"
}

run_lane() {
  local suite name status result wall cpu left
  while suite=$(next_suite) && [ -n "$suite" ]; do
    name=$(basename "$suite" .sh)
    date +%s >"$logs/$name.running"
    status=0
    timed "$logs/$name.seconds" limited "$suite_limit" "$run_id-$name" bash "$suite" >"$logs/$name.log" 2>&1 || status=$?
    left=$(end_marked "$run_id-$name\$")
    rm -f "$logs/$name.running"
    if [ "$status" -eq 0 ]; then result=passed; else result=FAILED; fi
    read -r wall cpu <"$logs/$name.seconds"
    echo "$result" >"$logs/$name.result"
    # one whole block per suite, never interleaved with another lane's
    {
      flock 9
      echo "::: $name"
      cat "$logs/$name.log"
      [ "$status" -ne 124 ] || echo "::: $name stopped after $suite_limit s (TEST_SUITE_TIMEOUT): it did not end in time"
      [ -z "$left" ] || echo "::: $name left processes running, ended: $left"
      echo "::: $name $result in $wall s (processor time $cpu s)"
    } 9>"$logs/.print-lock"
  done
}

# Every five minutes, which suites are still running and for how long, so a
# slow or stuck suite shows in the log before it ends.
tick() {
  local f now list
  while sleep "${TEST_PROGRESS_SECONDS:-300}"; do
    now=$(date +%s)
    list=""
    for f in "$logs"/*.running; do
      [ -f "$f" ] || continue
      list="$list $(basename "$f" .running) ($(( now - $(cat "$f" 2>/dev/null || echo "$now") )) s)"
    done
    [ -z "$list" ] || { flock 9; echo "::: still running:$list"; } 9>"$logs/.print-lock"
  done
}
# the marker reaches the ticker's sleep, which its end must take along
MIROVEL_TEST_RUN=$run_id-tick tick &
ticker=$!

for _ in $(seq "$lanes"); do
  run_lane &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
kill "$ticker" 2>/dev/null
wait "$ticker" 2>/dev/null
ticker=""
end_marked "$run_id-tick\$" >/dev/null
end_load

failed=()
for suite in "$root"/tools/test.d/*.sh; do
  name=$(basename "$suite" .sh)
  [ "$(cat "$logs/$name.result" 2>/dev/null)" = passed ] || failed+=("$name")
done

cpu_total=$(( build_cpu + $(cat "$logs"/*.seconds 2>/dev/null | awk '{ s += $2 } END { print s + 0 }') ))
echo "::: all suites done in $(( $(date +%s) - total_start )) s, processor time $cpu_total s (build included)"
shots=$(find "$E2E_SCREENSHOT_DIR" -name '*.png' | wc -l)
echo "screenshots of the pages and windows the end-to-end tests checked ($shots): $E2E_SCREENSHOT_DIR"
if [ ${#failed[@]} -gt 0 ]; then
  # A reader of the run often sees only its end: repeat each failed suite's
  # failure lines and its last lines here.
  for name in "${failed[@]}"; do
    [ -f "$logs/$name.log" ] || continue
    echo "::: $name, its failures again:"
    # colour codes make the markers hard to find
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" \
      | grep -E -A6 '(^| )(FAIL|not ok|✖|×|Error:|error TS|[0-9]+:[0-9]+ +error)( |$)|Failed|failed:|stopped after|timed out' \
      | head -n "${TEST_FAILURE_LINES:-150}"
    echo "::: $name, its last lines:"
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" | tail -n 25
  done
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
