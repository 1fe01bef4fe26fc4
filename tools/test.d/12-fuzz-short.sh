#!/usr/bin/env bash
# Short libFuzzer run of the host's input readers (about 40 s): the two record
# readers, the base64 decoder, the export-name normaliser, the receipt job
# builder, and where page input crosses the bridge, the message reader and
# the asset path resolver; each from its seed corpus, under ASan and UBSan.
# Any crash or sanitizer report fails the suite.
# A longer local run: FUZZ_SECONDS=600 bash tools/test.d/12-fuzz-short.sh
# (new inputs are kept in build/fuzz/corpus/<target>, seeds stay untouched).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-${BUILD_DIR:-$root/build}/fuzz}
seconds=${FUZZ_SECONDS:-6}
targets=(login_record print_config base64 export_name receipt_job bridge_message asset_path)

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing (tools/deps/commands.apt lists it)"
  echo "0 passed, 1 failed"
  exit 1
fi
cmake -S "$root/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_UNITY_BUILD="${UNITY_BUILD:-ON}" >/dev/null || { echo "0 passed, 1 failed"; exit 1; }
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-${TEST_CORES:-$(nproc)}}" >/dev/null || { echo "fuzz build failed"; echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  mkdir -p "$corpus" "$build_dir/artifacts/$target"
  log="$build_dir/$target.log"
  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
     "$build_dir/fuzz_$target" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build_dir/artifacts/$target/" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1) in ${seconds} s, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz_$target FAILED; the input is in $build_dir/artifacts/$target/; log:"
    tail -40 "$log"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
