#!/usr/bin/env bash
# The test command's own limits (tools/test-all.sh): stopped suites, ended
# leftovers, a stuck build, an interrupted run; on scratch copies with small
# made-up suites.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
node --test --test-timeout="$((120000 * ${TEST_TIME_SCALE:-1}))" "$root/tools/tests/"
