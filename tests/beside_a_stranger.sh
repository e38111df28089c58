#!/usr/bin/env bash
# The end-to-end suite passes while another process listens on one of the
# unit's ports on this machine's network: each suite that uses those ports
# runs in a network of its own and never meets it. The stranger is whatever
# holds the port already, or else a simulator listening there.
#   beside_a_stranger.sh E2E_TESTS     (WUK_SIM: the simulator to use)
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
e2e=$1
port=4998
skipped=77   # CTest's SKIP_RETURN_CODE for this test

if ! "$repository/tools/own-network.sh" --check; then
  echo "no private network namespace allowed here: the suites share the machine's network"
  exit "$skipped"
fi

# A listening socket on the port, whether or not its owner ever accepts.
held() { [[ -n $(ss -Hltn "sport = :$port") ]]; }

source "$repository/tools/sim.sh"
stranger_log=$(mktemp)
trap 'stop_sim; rm -f "$stranger_log"' EXIT
own_stranger=0
if held; then
  # Another process's: it may be another checkout's stranger, which comes
  # and goes with that checkout's suite, so only its presence now counts.
  echo "port $port is held already: that process is the stranger"
else
  own_stranger=1
  start_sim "$stranger_log" --ports "0,0,0,$port"
  echo "stranger: $(sim_ports | head -n 1) (pid $sim_pid)"
fi
held || { echo "nothing listens on $port" >&2; exit 1; }

"$repository/tools/own-network.sh" "$e2e"
# Still there: the suite ran beside it, not after it.
[[ $own_stranger -eq 0 ]] || held || { echo "the stranger on $port went away during the suite" >&2; exit 1; }
