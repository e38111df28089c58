#!/usr/bin/env bash
# An end-to-end test passes while another process listens on one of the
# unit's ports in the network it was started from: each test that uses those
# ports runs in a network of its own and never meets it. The stranger is a
# simulator listening there. The two meet in a private network made for this
# test, nested in which the test makes its own, so that the stranger meets no
# listener of the machine or of another run either.
#   beside_a_stranger.sh E2E_TESTS [ARGUMENT...]   (WUK_SIM: the simulator to use)
# ARGUMENT: for the suite, such as --gtest_filter= naming the test to run.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
port=4998
skipped=77   # CTest's SKIP_RETURN_CODE for this test
unset WUK_STAY_IN_NETWORK

if ! "$repository/tools/own-network.sh" --check; then
  echo "no private network namespace allowed here: the suites share the machine's network"
  exit "$skipped"
fi
if [[ ${WUK_STRANGERS_NETWORK:-} != 1 ]]; then
  WUK_STRANGERS_NETWORK=1 exec "$repository/tools/own-network.sh" "$0" "$@"
fi

# A listening socket on the port, whether or not its owner ever accepts.
held() { [[ -n $(ss -Hltn "sport = :$port") ]]; }

source "$repository/tools/sim.sh"
stranger_log=$(mktemp)
suite_log=$(mktemp)
trap 'stop_sim; rm -f "$stranger_log" "$suite_log"' EXIT
start_sim "$stranger_log" --ports "0,0,0,$port"
echo "stranger: $(sim_ports) (pid $sim_pid)"
held || { echo "nothing listens on $port" >&2; exit 1; }

"$repository/tools/own-network.sh" "$@" | tee "$suite_log"
# A filter that names no test passes by running none.
! grep -q '^\[==========\] Running 0 tests' "$suite_log" || { echo "no test ran beside the stranger" >&2; exit 1; }
# Still there: the test ran beside it, not after it.
held || { echo "the stranger on $port went away during the test" >&2; exit 1; }
