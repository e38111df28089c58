#!/usr/bin/env bash
# One whole start-up run of the program against the simulator under
# valgrind's memcheck: no error, nothing lost. Expects a native build in
# build/ (tools/test-all.sh makes it).
set -euo pipefail
# The run uses the unit's fixed ports: in a network of its own.
[[ -n ${WUK_OWN_NETWORK:-} ]] || exec "$(dirname "$0")/own-network.sh" "$0" "$@"
cd "$(dirname "$0")/.."

source tools/sim.sh
sim_log=$(mktemp)
vg_log=$(mktemp)
trap 'stop_sim; rm -f "$sim_log" "$vg_log"' EXIT
start_sim "$sim_log"

status=0
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
  --error-exitcode=99 --log-file="$vg_log" build/src/wuk >/dev/null || status=$?
grep -E 'ERROR SUMMARY|in use at exit|total heap usage' "$vg_log"
if [[ $status -ne 0 ]]; then
  cat "$vg_log"
  echo "memcheck run failed (status $status)" >&2
  exit 1
fi
grep -q 'ERROR SUMMARY: 0 errors' "$vg_log"
grep -qE 'in use at exit: 0 bytes|All heap blocks were freed' "$vg_log"
echo "memcheck: no error, nothing lost"
