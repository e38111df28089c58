#!/usr/bin/env bash
# Each binary's run path names only absolute folders or folders relative to
# the binary itself ($ORIGIN): an empty or relative element is taken from
# the working directory, and a library placed there would be loaded.
#   check_run_paths.sh BINARY...
set -euo pipefail
bad=0
for binary in "$@"; do
  path=$(readelf -d "$binary" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  [[ -z $path ]] && continue
  # awk keeps every element, an empty one at either end too.
  while IFS= read -r element; do
    case $element in
      /* | '$ORIGIN' | '$ORIGIN'/*) ;;
      *) echo "$binary: run path \"$path\" has the element \"$element\""; bad=1 ;;
    esac
  done < <(awk -v path="$path" 'BEGIN { n = split(path, e, ":"); for (i = 1; i <= n; i++) print e[i] }')
done
[[ $bad -eq 0 ]] && echo "no run path names the working directory: $*"
exit $bad
