#!/usr/bin/env bash
# Starts the demo: installs what is missing, builds unless nothing changed
# since the last build, starts the local stand-in service with its demo tenant
# on 127.0.0.1 (port 8787 unless the build's VITE_API_BASE_URL names another),
# prints the demo sign-in names and then starts the desktop program against it.
# Arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
program=$build_dir/src/mirovel-desktop-v2

fail() {
  echo "run-demo: $*" >&2
  exit 1
}

# The program's service address is fixed when the front end is built
# (VITE_API_BASE_URL, default http://127.0.0.1:8787/api): the stand-in listens
# on that address's port, so a build for another loopback port gets its demo
# there (two checkouts side by side, the demo's own test).
api_base=${VITE_API_BASE_URL:-}
api_base=${api_base:-http://127.0.0.1:8787/api}
if [[ "$api_base" =~ ^http://127\.0\.0\.1:([0-9]{1,5})(/.*)?$ ]] && [ "${BASH_REMATCH[1]}" -ge 1 ] && [ "${BASH_REMATCH[1]}" -le 65535 ]; then
  port=$((10#${BASH_REMATCH[1]}))
else
  fail "VITE_API_BASE_URL=$api_base is not a stand-in address (http://127.0.0.1:<port>/api): the demo's service runs on this computer only."
fi

if [ -n "${LOCAL_SERVICE_PORT:-}" ] && [ "$LOCAL_SERVICE_PORT" != "$port" ]; then
  fail "LOCAL_SERVICE_PORT=$LOCAL_SERVICE_PORT cannot be used: the program talks to the service address it was built with (http://127.0.0.1:$port/api), so the demo service always listens on port $port. Unset LOCAL_SERVICE_PORT."
fi

# Anything that accepts a connection there would receive the program's sign-in.
refuse_taken_port() {
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    fail "port $port on 127.0.0.1 is already in use (an earlier demo or another program; 'ss -ltnp sport = :$port' names it). Stop it and start the demo again."
  fi
}
refuse_taken_port

stamp=$("$root/tools/source-stamp.sh")
if [ -n "$stamp" ] && [ -x "$program" ] && [ "$(cat "$build_dir/source-stamp" 2>/dev/null)" = "$stamp" ]; then
  "$root/tools/install-deps.sh"
  echo "run-demo: nothing changed since the last build in $build_dir; not building again"
else
  "$root/tools/build.sh"
  refuse_taken_port
fi

service_pid=""
program_pid=""
scratch=$(mktemp -d "${TMPDIR:-/tmp}/run-demo.XXXXXX")
# The program and the service end together with the demo, however it ends.
stop_all() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Its stdout carries the line "LISTENING <address>" once it accepts requests.
(cd "$root/local-service" && exec npm run --silent start -- --port "$port") >"$scratch/service.out" &
service_pid=$!
for _ in $(seq 1 600); do
  grep -q '^LISTENING ' "$scratch/service.out" && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^LISTENING ' "$scratch/service.out"; then
  cat "$scratch/service.out" >&2
  fail "the stand-in service did not start on port $port (its messages are above); the program was not started."
fi

# The names come from the stand-in's seed, so the list stays true when accounts are added.
(cd "$root/local-service" && node --import tsx --input-type=module -e '
  const { demoUsers } = await import("./src/seed.ts")
  const { parseOptions } = await import("./src/config.ts")
  const data = parseOptions([]).dataFile
  console.log(`Demo service: http://127.0.0.1:'"$port"' (data: ${data})`)
  console.log("Sign-in names:")
  for (const u of demoUsers) console.log(`  ${u.username.padEnd(12)} ${u.real_name}, role ${u.role}${u.is_root ? ", root account" : ""}`)
  console.log(`Password: the value of LOCAL_SERVICE_DEMO_PASSWORD when the data file was first created (default Qinghe@2026).`)
  console.log(`  It is read only when a data file is seeded: to change it, stop the demo, delete ${data}`)
  console.log("  and start again with LOCAL_SERVICE_DEMO_PASSWORD set (details: local-service/README.md).")
') || echo "Sign-in names and password: see README.md (Set-up)."

"$program" "$@" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
exit "$status"
