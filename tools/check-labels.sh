#!/usr/bin/env bash
# Fails when a test of any of the given build trees has no label: each
# phase picks its tests by label, so such a test would run in none.
set -euo pipefail
status=0
for build in "$@"; do
  if ctest --test-dir "$build" -N -LE . | grep -E '^ +Test +#'; then
    echo "the tests above, in $build, have no label" >&2
    status=1
  fi
done
exit "$status"
