#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine:
# the Debian packages listed in tools/deps/*.apt and the npm packages of
# every package folder (or only of the folders named as arguments). Safe to
# run again; it installs only what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(build-tools web local-service e2e)

want=$(cat "$root"/tools/deps/*.apt 2>/dev/null | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "installing Debian packages: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The package folders install side by side: a fresh install is mostly waiting
# on the registry, and better-sqlite3 compiling (JOBS=max: node-gyp on every core).
logs=$(mktemp -d "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -rf "$logs"' EXIT
dirs=()
pids=()
for dir in "${folders[@]}"; do
  if [ -f "$root/$dir/package-lock.json" ]; then
    stamp="$root/$dir/node_modules/.install-stamp"
    if [ ! -f "$stamp" ] || [ "$root/$dir/package-lock.json" -nt "$stamp" ]; then
      echo "installing npm packages in $dir"
      (cd "$root/$dir" && JOBS=${JOBS:-max} npm ci --no-audit --no-fund --loglevel=error && touch "$stamp") >"$logs/$dir" 2>&1 &
      dirs+=("$dir")
      pids+=($!)
    fi
  fi
done
failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${dirs[$i]}")
  cat "$logs/${dirs[$i]}"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "npm install failed in: ${failed[*]}" >&2
  exit 1
fi
