#!/usr/bin/env bash
# End-to-end tests of the real desktop program under Xvfb, driven through
# WebKitWebDriver (e2e/desktop/*.test.mjs). Every file has its own Xvfb, driver
# and stand-in on free ports, so files run side by side
# (DESKTOP_E2E_CONCURRENCY, default this lane's share TEST_CORES + 1). A file
# that has not ended after ten minutes fails (node's test timeout bounds each file and each test in it).
# TEST_TIME_SCALE (default 1) multiplies the waits that only catch a hang
# (e2e/time.mjs), for a slow machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export MIROVEL_DESKTOP_BINARY=${MIROVEL_DESKTOP_BINARY:-${BUILD_DIR:-$root/build}/src/mirovel-desktop-v2}
cd "$root/e2e"
node --test --test-concurrency="${DESKTOP_E2E_CONCURRENCY:-$((${TEST_CORES:-1} + 1))}" --test-timeout="$((600000 * ${TEST_TIME_SCALE:-1}))" --test-reporter=spec desktop/
