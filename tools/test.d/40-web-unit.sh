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
# no circle of value imports in the front end or the stand-in (.madgerc: types
# and lazy imports run nothing early, so they may close one)
echo "module cycles"
npx --no-install madge --circular --no-spinner --no-color --extensions ts,vue --ts-config tsconfig.json --exclude '^(node_modules|dist|tests)' .
npx --no-install madge --circular --no-spinner --no-color --extensions ts --ts-config ../local-service/tsconfig.json ../local-service/src
echo "vitest"
# one worker more than this lane's share of the cores (TEST_CORES): much of a
# file's time is spent waiting on its stand-in, which runs apart
npx --no-install vitest run --maxWorkers="${VITEST_WORKERS:-$((${TEST_CORES:-$(nproc)} + 1))}"

# The rule files that read or show dates and times run again a day ahead of
# New York (UTC+14) and in UTC: a time shown or computed in the computer's
# zone where the agency's Asia/Shanghai clock was meant passes in one zone
# only. Only files that start no stand-in and mount nothing: they share their
# workers (no isolation), which makes each extra run a few seconds.
mapfile -t dated < <(grep -rlE 'new Date|Date\.UTC|toLocale|Intl\.|Asia/Shanghai|inTimeZone|setSystemTime|dayjs|T[0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]+)?)?(Z|[+-][0-9]{2}:?[0-9]{2})' tests --include='*.test.ts' \
  | xargs grep -LE 'standIn|FakeHost|mount\(' | sort)
# an empty list would run every file again
[ "${#dated[@]}" -gt 0 ] || { echo "no rule files that touch dates found" >&2; exit 1; }
for zone in Pacific/Kiritimati UTC; do
  echo "vitest in $zone (${#dated[@]} rule files that touch dates)"
  TZ=$zone npx --no-install vitest run --no-isolate --maxWorkers="${VITEST_WORKERS:-${TEST_CORES:-$(nproc)}}" "${dated[@]}"
done
