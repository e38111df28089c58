#!/usr/bin/env bash
# Builds the program and the simulator, starts the simulator on the unit's
# ports, runs the program against it, shows the program's log, and stops the
# simulator again.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target wuk wuk-sim >/dev/null

sim_log=$(mktemp)
trap 'kill -INT "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$sim_log"' EXIT
build/sim/wuk-sim >"$sim_log" &
sim=$!
# Wait until it listens, not a fixed time.
for _ in $(seq 500); do
  grep -q '^wuk-sim: listening' "$sim_log" && break
  kill -0 "$sim" 2>/dev/null || { cat "$sim_log"; exit 1; }
  sleep 0.01
done

set +e
build/src/wuk
status=$?
set -e
echo "(wuk exited with status $status)"
echo "--- what the simulated unit received and sent:"
cat "$sim_log"
exit "$status"
