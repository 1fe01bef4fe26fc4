#!/usr/bin/env bash
# Prints one hash over the contents of the source files (tracked, and untracked
# but not ignored) and the build settings. The build records it; the demo
# compares it to skip a build when nothing changed. Prints nothing outside a
# git work tree, so that no stamp ever matches there.
# Usage: tools/source-stamp.sh [folder]   (default: this checkout)
set -euo pipefail
dir=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$dir"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || exit 0
{
  printf 'settings\0%s\0%s\0%s\n' "${BUILD_TYPE:-Release}" "${VITE_API_BASE_URL:-}" "${VITE_API_ORIGIN:-}"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      # a tracked file deleted in the work tree counts by its absence
      if [ -f "$file" ]; then printf '%s\0' "$file"; fi
    done |
    xargs -0 -r sha256sum --
} | sha256sum | cut -d' ' -f1
