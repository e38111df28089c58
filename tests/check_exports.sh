#!/usr/bin/env bash
# A controller library exports the names it is given and nothing else.
#   check_exports.sh LIBRARY NAME...     (CMake passes WUKETC_EXPORT_NAMES)
set -euo pipefail
library=$1
shift
exports=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
echo "exports: $exports"
echo "expected: $expected"
[[ $# -gt 0 && "$exports" == "$expected" ]]
