#!/usr/bin/env bash
# The labels that docs/design.md's "Test labels" table gives a meaning are
# those the build's tests carry, no more, no fewer.
# Usage: check_doc_labels.sh BUILD_DIR DESIGN_MD
set -euo pipefail
build=$1
design=$2
carried=$(ctest --test-dir "$build" --print-labels | sed -n 's/^  *\([a-z_]*\)$/\1/p' | sort)
documented=$(awk '/^## Test labels/ { on = 1; next } /^## / { on = 0 }
                  on && /^\| `[a-z_]+` \|/ { split($0, f, "`"); print f[2] }' "$design" | sort)
if [ -z "$carried" ]; then
  echo "ctest lists no label in $build" >&2
  exit 1
fi
if [ "$carried" != "$documented" ]; then
  echo "$design, Test labels: the table and the tests' labels differ" >&2
  diff <(echo "$documented") <(echo "$carried") | sed -n 's/^< /  only in the table: /p; s/^> /  only on tests: /p' >&2
  exit 1
fi
