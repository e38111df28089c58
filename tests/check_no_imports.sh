#!/usr/bin/env bash
# A shared library calls none of the named functions:
#   check_no_imports.sh LIBRARY FUNCTION...
set -euo pipefail
library=$1
shift
undefined=$(nm -D --undefined-only "$library" | awk '{print $2}' | sed 's/@.*//')
found=0
for name in "$@"; do
  if grep -qx "$name" <<<"$undefined"; then
    echo "$library calls $name"
    found=1
  fi
done
[[ $found -eq 0 ]] && echo "$library calls none of: $*"
exit $found
