#!/usr/bin/env bash
# The built front end in Debian's Chromium (playwright-core) against the local
# stand-in service. Each file starts its own stand-in on a free port and serves
# the end-to-end build (web/dist-e2e, from tools/build.sh) from a small static
# server that hands the page the stand-in's address. Files run side by side
# (BROWSER_E2E_CONCURRENCY, default this lane's share TEST_CORES + 1): they
# mostly wait on the browser. A file that has not ended after ten minutes
# fails.
# TEST_TIME_SCALE (default 1) multiplies the waits that only catch a hang
# (e2e/time.mjs), for a slow machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TZ:-}" ] || [ "$TZ" = "Asia/Shanghai" ]; then export TZ=America/New_York; fi
cd "$root/e2e"
node --test --test-concurrency="${BROWSER_E2E_CONCURRENCY:-$((${TEST_CORES:-2} + 1))}" --test-timeout="$((600000 * ${TEST_TIME_SCALE:-1}))" browser/
