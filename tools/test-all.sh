#!/usr/bin/env bash
# Installs, builds once and runs every test suite. Each suite is a script
# tools/test.d/NN-name.sh. The suites share nothing but the build, so they run
# in lanes side by side (TEST_LANES, default 2). Each suite's output is kept
# whole and printed when it ends; the exit code is non-zero when any suite
# failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TZ=${TEST_TZ:-America/New_York}   # never Asia/Shanghai: date rules must not depend on it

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

total_start=$(date +%s)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/test-all.XXXXXX")
timed "$scratch/build" "$root/tools/build.sh" || { echo "build failed"; rm -rf "$scratch"; exit 1; }
read -r wall build_cpu <"$scratch/build"
rm -rf "$scratch"
echo "::: build done in $wall s (processor time $build_cpu s)"

# the end-to-end suites save a screenshot of every page and window they check
export E2E_SCREENSHOT_DIR=${E2E_SCREENSHOT_DIR:-$root/build/e2e-screenshots}
rm -rf "$E2E_SCREENSHOT_DIR"
mkdir -p "$E2E_SCREENSHOT_DIR"

logs=$(mktemp -d "${TMPDIR:-/tmp}/test-all.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# One queue, longest suites first (as measured on 2 cores), so the lanes end
# close together; every lane takes the next suite when it is free. Suites not
# named here go last, in name order.
longest_first=(40-web-unit 60-windows-wine 50-browser-e2e 12-fuzz-short 20-local-service 30-desktop-e2e 10-host-unit)
lanes=${TEST_LANES:-2}
[ "$lanes" -ge 1 ] 2>/dev/null || lanes=1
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
  while suite=$(next_suite) && [ -n "$suite" ]; do
    name=$(basename "$suite" .sh)
    if timed "$logs/$name.seconds" bash "$suite" >"$logs/$name.log" 2>&1; then result=passed; else result=FAILED; fi
    read -r wall cpu <"$logs/$name.seconds"
    echo "$result" >"$logs/$name.result"
    # one whole block per suite, never interleaved with another lane's
    {
      flock 9
      echo "::: $name"
      cat "$logs/$name.log"
      echo "::: $name $result in $wall s (processor time $cpu s)"
    } 9>"$logs/.print-lock"
  done
}

pids=()
for _ in $(seq "$lanes"); do
  run_lane &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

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
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
