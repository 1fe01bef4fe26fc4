#!/usr/bin/env bash
# Windows build: cross-compiles the command logic and the Windows platform
# layer with mingw-w64 into build-windows/ and runs their tests under wine,
# headless, in a fresh wine prefix that is removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${WINDOWS_BUILD_DIR:-$root/build-windows}

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver cmake ninja ctest; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh"; exit 1; }
done

# Non-ASCII file names need a UTF-8 locale; no X server is wanted.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
# No Mono or Gecko download prompt while the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
scratch=$(mktemp -d "${TMPDIR:-/tmp}/windows-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Batched compiles, as in tools/build.sh: the cross compiler is the slowest step.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DHOST_BUILD_DESKTOP=OFF -DHOST_BUILD_TESTS=ON -DCMAKE_UNITY_BUILD="${UNITY_BUILD:-ON}" >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-${TEST_CORES:-$(nproc)}}"

# Wine keeps its server socket folder under TMPDIR: inside the scratch folder
# it goes away with the prefix.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

# Create the prefix and let it settle before a persistent server takes over;
# start wine's services once with no pipe attached, or ctest waits on them.
# Each step has a limit: a wine that waits on something never ends by itself.
step() {
  local limit=$1
  shift
  timeout --kill-after=10 "$limit" "$@" </dev/null >/dev/null 2>&1 || { echo "wine set-up failed or did not end in $limit s: $*"; exit 1; }
}
step 300 wineboot -i
step 120 wineserver -w
wineserver -p
step 120 wine cmd /c exit 0

ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --timeout "$((120 * ${TEST_TIME_SCALE:-1}))" -j "${TEST_CORES:-4}"
