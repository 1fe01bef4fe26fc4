#!/usr/bin/env bash
# Builds everything, starts the local stand-in service with its demo tenant on
# 127.0.0.1 and then the desktop program against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"

service_pid=""
if [ -f "$root/local-service/package.json" ]; then
  (cd "$root/local-service" && npm run --silent start) &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    curl -fs "http://127.0.0.1:${LOCAL_SERVICE_PORT:-8787}/api/health" >/dev/null 2>&1 && break
    sleep 0.2
  done
fi

"${BUILD_DIR:-$root/build}/src/mirovel-desktop-v2" "$@"
