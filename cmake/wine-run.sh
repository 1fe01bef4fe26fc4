#!/bin/sh
# Runs a Windows program under wine for ctest. Under load wine now and then
# fails to start a process at all: it ends within a few hundredths of a second
# having written nothing. Only such a launch failure (non-zero exit and no
# output whatever) is tried once more, with the first attempt's exit code and
# wine's own messages shown; any run that wrote output keeps its result.
out=$(mktemp) || exit 125
err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err"
rc=$?
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: $1 exited with $rc before writing anything; wine said: $(head -c 2000 "$err")" >&2
  echo "wine-run: starting it once more" >&2
  wine "$@" >"$out" 2>"$err"
  rc=$?
fi
cat "$out"
cat "$err" >&2
exit "$rc"
