#!/usr/bin/env bash
# Front end: type check (vue-tsc), lint (ESLint) and unit tests (Vitest; the
# API-client and session tests start the local stand-in service themselves).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
# date rules must not depend on the business time zone
if [ -z "${TZ:-}" ] || [ "$TZ" = "Asia/Shanghai" ]; then export TZ=America/New_York; fi

echo "vue-tsc"
npx --no-install vue-tsc --noEmit -p tsconfig.json
echo "eslint"
npx --no-install eslint .
echo "vitest"
# one worker per core (Vitest's own default leaves one core out): the files
# that talk to a stand-in spend much of their time waiting on it
npx --no-install vitest run --maxWorkers="${VITEST_WORKERS:-${TEST_CORES:-$(nproc)}}"
