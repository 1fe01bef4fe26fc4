#!/usr/bin/env bash
# One build: front end -> embedded-file table -> host executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-Release}

"$root/tools/install-deps.sh"

# Taken before building: a source edited during the build makes the next stamp differ.
stamp=$("$root/tools/source-stamp.sh")
rm -f "$build_dir/source-stamp"

if [ -f "$root/web/package.json" ]; then
  (cd "$root/web" && npm run build --silent)
  # the end-to-end copy with the test hooks compiled in, for a separate test executable
  (cd "$root/web" && VITE_E2E_HOOKS=1 npx --no-install vite build --outDir dist-e2e --emptyOutDir --logLevel warn)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-4}"
# What this build was made from (tools/run-demo.sh skips a build that would change nothing).
printf '%s\n' "$stamp" > "$build_dir/source-stamp"
