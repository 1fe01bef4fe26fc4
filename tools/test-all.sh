#!/usr/bin/env bash
# Installs, builds once and runs every test suite. Each suite is a script
# tools/test.d/NN-name.sh; they all run, and the exit code is non-zero when
# any of them failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TZ=${TEST_TZ:-America/New_York}   # never Asia/Shanghai: date rules must not depend on it

"$root/tools/build.sh" || { echo "build failed"; exit 1; }

# the end-to-end suites save a screenshot of every page and window they check
export E2E_SCREENSHOT_DIR=${E2E_SCREENSHOT_DIR:-$root/build/e2e-screenshots}
rm -rf "$E2E_SCREENSHOT_DIR"
mkdir -p "$E2E_SCREENSHOT_DIR"

failed=()
for suite in "$root"/tools/test.d/*.sh; do
  [ -f "$suite" ] || continue
  name=$(basename "$suite" .sh)
  echo "::: $name"
  start=$(date +%s)
  if bash "$suite"; then
    echo "::: $name passed in $(( $(date +%s) - start )) s"
  else
    echo "::: $name FAILED in $(( $(date +%s) - start )) s"
    failed+=("$name")
  fi
done

shots=$(find "$E2E_SCREENSHOT_DIR" -name '*.png' | wc -l)
echo "screenshots of the pages and windows the end-to-end tests checked ($shots): $E2E_SCREENSHOT_DIR"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
