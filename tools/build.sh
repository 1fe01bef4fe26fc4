#!/usr/bin/env bash
# One build: front end -> embedded-file table -> host executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-Release}

"$root/tools/install-deps.sh"

if [ -f "$root/web/package.json" ]; then
  (cd "$root/web" && npm run build --silent)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-4}"
