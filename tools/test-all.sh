#!/usr/bin/env bash
# Installs, builds once and runs every test suite. Each suite is a script
# tools/test.d/NN-name.sh; they all run, and the exit code is non-zero when
# any of them failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TZ=${TEST_TZ:-America/New_York}   # never Asia/Shanghai: date rules must not depend on it

"$root/tools/build.sh" || { echo "build failed"; exit 1; }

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

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
