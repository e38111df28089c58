#!/usr/bin/env bash
# One whole start-up run of the program against the simulator under
# valgrind's memcheck: no error, nothing lost. Expects a native build in
# build/ (tools/test-all.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

sim_log=$(mktemp)
vg_log=$(mktemp)
trap 'kill -INT "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$sim_log" "$vg_log"' EXIT
build/sim/wuk-sim >"$sim_log" &
sim=$!
for _ in $(seq 500); do
  grep -q '^wuk-sim: listening' "$sim_log" && break
  kill -0 "$sim" 2>/dev/null || { cat "$sim_log"; exit 1; }
  sleep 0.01
done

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
