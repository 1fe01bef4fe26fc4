#!/usr/bin/env bash
# Installs, builds once and runs every test suite. Each suite is a script
# tools/test.d/NN-name.sh. The suites share nothing but the build, so they run
# in lanes side by side (TEST_LANES, default 2): the compile-heavy ones in one
# lane, the ones that mostly wait on browsers and servers in the other. Each
# suite's output is kept whole and printed when it ends; the exit code is
# non-zero when any suite failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TZ=${TEST_TZ:-America/New_York}   # never Asia/Shanghai: date rules must not depend on it

total_start=$(date +%s)
"$root/tools/build.sh" || { echo "build failed"; exit 1; }
echo "::: build done in $(( $(date +%s) - total_start )) s"

# the end-to-end suites save a screenshot of every page and window they check
export E2E_SCREENSHOT_DIR=${E2E_SCREENSHOT_DIR:-$root/build/e2e-screenshots}
rm -rf "$E2E_SCREENSHOT_DIR"
mkdir -p "$E2E_SCREENSHOT_DIR"

logs=$(mktemp -d "${TMPDIR:-/tmp}/test-all.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# A suite's lane: native builds (fuzz, Windows cross build) in lane 0, the rest
# spread over the other lanes; with one lane everything runs in turn.
lanes=${TEST_LANES:-2}
[ "$lanes" -ge 1 ] 2>/dev/null || lanes=1
declare -a lane_suites
i=0
for suite in "$root"/tools/test.d/*.sh; do
  [ -f "$suite" ] || continue
  name=$(basename "$suite" .sh)
  case "$name" in
    *fuzz*|*windows*|*host-unit*) lane=0 ;;
    *) if [ "$lanes" -gt 1 ]; then lane=$(( 1 + i % (lanes - 1) )); i=$((i + 1)); else lane=0; fi ;;
  esac
  lane_suites[$lane]="${lane_suites[$lane]:-} $suite"
done

run_lane() {
  for suite in $1; do
    name=$(basename "$suite" .sh)
    start=$(date +%s)
    if bash "$suite" >"$logs/$name.log" 2>&1; then result=passed; else result=FAILED; fi
    seconds=$(( $(date +%s) - start ))
    echo "$result" >"$logs/$name.result"
    # one whole block per suite, never interleaved with another lane's
    {
      flock 9
      echo "::: $name"
      cat "$logs/$name.log"
      echo "::: $name $result in $seconds s"
    } 9>"$logs/.print-lock"
  done
}

pids=()
for lane in "${!lane_suites[@]}"; do
  run_lane "${lane_suites[$lane]}" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

failed=()
for suite in "$root"/tools/test.d/*.sh; do
  name=$(basename "$suite" .sh)
  [ "$(cat "$logs/$name.result" 2>/dev/null)" = passed ] || failed+=("$name")
done

echo "::: all suites done in $(( $(date +%s) - total_start )) s (build included)"
shots=$(find "$E2E_SCREENSHOT_DIR" -name '*.png' | wc -l)
echo "screenshots of the pages and windows the end-to-end tests checked ($shots): $E2E_SCREENSHOT_DIR"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
