#!/usr/bin/env bash
# One build: front end -> embedded-file table -> host executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-Release}

# The build needs the front end's packages; the stand-in's and the end-to-end
# tests' install meanwhile (the stand-in's database compiles for a minute).
"$root/tools/install-deps.sh" build-tools web
others_log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")
"$root/tools/install-deps.sh" local-service e2e >"$others_log" 2>&1 &
others=$!
others_done() {
  local status=0
  wait "$others" || status=$?
  cat "$others_log"
  rm -f "$others_log"
  return "$status"
}
# a failed build still lets the installs finish: nothing half-installed stays behind
trap 'wait "$others" 2>/dev/null; rm -f "$others_log"' EXIT

# Taken before building: a source edited during the build makes the next stamp differ.
stamp=$("$root/tools/source-stamp.sh")
rm -f "$build_dir/source-stamp"

if [ -f "$root/web/package.json" ]; then
  (cd "$root/web" && npm run build --silent)
  # the end-to-end copy with the test hooks compiled in, for a separate test executable
  (cd "$root/web" && VITE_E2E_HOOKS=1 npx --no-install vite build --outDir dist-e2e --emptyOutDir --logLevel warn)
fi

# One compile per batch of source files (UNITY_BUILD=OFF for one per file):
# the GTK, WebKit, JSON and GoogleTest headers are then read a few times
# instead of once per file, which halves a fresh build.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_UNITY_BUILD="${UNITY_BUILD:-ON}" >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-$(nproc)}"
others_done
trap - EXIT
# What this build was made from (tools/run-demo.sh skips a build that would change nothing).
printf '%s\n' "$stamp" > "$build_dir/source-stamp"
