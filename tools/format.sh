#!/usr/bin/env bash
# Formats the C++ sources of the tree with the root .clang-format.
#   tools/format.sh           formats every tracked and new C++ file in place
#   tools/format.sh --check   changes nothing; lists the files that are not formatted, exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$fmt" ]; then
  echo "format.sh: clang-format not found (install clang-format)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.h' '*.hpp' '*.cc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    if ! "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
  done
  if [ ${#bad[@]} -gt 0 ]; then
    echo "Not formatted (run tools/format.sh):"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format check: ${#files[@]} files formatted"
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc 2>/dev/null || echo 4)" "$fmt" -i
