#!/usr/bin/env bash
# The built front end in Debian's Chromium (playwright-core) against the local
# stand-in service. The suite builds its own copy of the front end pointed at
# the stand-in's port and serves it from a small static server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TZ:-}" ] || [ "$TZ" = "Asia/Shanghai" ]; then export TZ=America/New_York; fi
cd "$root/e2e"
node --test --test-concurrency=1 browser/
