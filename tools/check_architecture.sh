#!/usr/bin/env bash
# Checks that every path named in backquotes in docs/ARCHITECTURE.md exists in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while read -r p; do
  if [ ! -e "$p" ]; then echo "docs/ARCHITECTURE.md names a missing path: $p"; missing=1; fi
done < <(grep -o '`[^` ]*/[^` ]*`' docs/ARCHITECTURE.md | tr -d '`' | sort -u)
exit $missing
