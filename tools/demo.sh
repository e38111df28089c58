#!/usr/bin/env bash
# Builds the program and the simulator, starts the simulator on the unit's
# ports, runs the program against it, shows the program's log, and stops the
# simulator again.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${WUK_OWN_NETWORK:-} ]]; then
  tools/install-deps.sh
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target wuk wuk-sim >/dev/null
  # The unit's fixed ports, in a network of its own: no other listener on
  # this machine stands in the way.
  exec tools/own-network.sh tools/demo.sh
fi

source tools/sim.sh
sim_log=$(mktemp)
trap 'stop_sim; rm -f "$sim_log"' EXIT
start_sim "$sim_log"

set +e
build/src/wuk
status=$?
set -e
echo "(wuk exited with status $status)"
echo "--- what the simulated unit received and sent:"
cat "$sim_log"
exit "$status"
