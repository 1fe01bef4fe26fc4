#!/usr/bin/env bash
# Unit tests of the whole C++ build tree (host, framework, context, commands,
# platform layer), through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
ctest --test-dir "$build_dir" --output-on-failure --parallel "${TEST_CORES:-4}" --timeout "$((120 * ${TEST_TIME_SCALE:-1}))"
