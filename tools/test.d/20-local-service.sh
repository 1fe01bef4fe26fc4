#!/usr/bin/env bash
# The stand-in service's own tests: type check, then node's test runner against real
# instances on free loopback ports.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/local-service"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
npm run --silent typecheck
# the package's own test script, with this lane's share of the cores
node --import tsx --test --test-concurrency="${TEST_CORES:-4}" --test-timeout="$((300000 * ${TEST_TIME_SCALE:-1}))" test/*.test.ts test/*/*.test.ts
