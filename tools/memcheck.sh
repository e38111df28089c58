#!/usr/bin/env bash
# One whole start-up run of the program against the simulator under
# valgrind's memcheck: no error, nothing lost.
#   memcheck.sh [PROGRAM]    (default build/src/wuk; the simulator is $WUK_SIM,
#                             default build/sim/wuk-sim)
# Exit status 0 when the run is clean, 1 when it is not or cannot be made
# (no valgrind, or a program built with AddressSanitizer, which valgrind
# cannot run).
set -euo pipefail
# The run uses the unit's fixed ports: in a network of its own.
[[ -n ${WUK_OWN_NETWORK:-} ]] || exec "$(dirname "$0")/own-network.sh" "$0" "$@"
cd "$(dirname "$0")/.."
program=${1:-build/src/wuk}

if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is not installed (tools/install-deps.sh installs it)" >&2
  exit 1
fi

source tools/sim.sh
sim_log=$(mktemp)
vg_log=$(mktemp)
trap 'stop_sim; rm -f "$sim_log" "$vg_log"' EXIT
start_sim "$sim_log"

status=0
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
  --error-exitcode=99 --log-file="$vg_log" "$program" >/dev/null || status=$?
grep -E 'ERROR SUMMARY|in use at exit|total heap usage' "$vg_log"
if [[ $status -ne 0 ]]; then
  cat "$vg_log"
  echo "memcheck run failed (status $status)" >&2
  exit 1
fi
if ! grep -q 'ERROR SUMMARY: 0 errors' "$vg_log" ||
  ! grep -qE 'in use at exit: 0 bytes|All heap blocks were freed' "$vg_log"; then
  echo "memcheck: errors or memory left at exit" >&2
  exit 1
fi
echo "memcheck: no error, nothing lost"
