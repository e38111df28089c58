# Sourced by the tools that run wuk against the simulator.
#   start_sim LOG [OPTION...]   starts build/sim/wuk-sim (or $WUK_SIM) with its log in LOG and
#                               returns once it listens; its pid is in $sim_pid
#   stop_sim                    stops that process, and only that one
start_sim() {
  local log=$1
  shift
  "${WUK_SIM:-build/sim/wuk-sim}" "$@" >"$log" &
  sim_pid=$!
  local _
  for _ in $(seq 500); do
    grep -q '^wuk-sim: listening' "$log" && return 0
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      cat "$log"
      return 1
    fi
    sleep 0.01
  done
  echo "wuk-sim did not listen within 5 s" >&2
  return 1
}

stop_sim() {
  [[ -n ${sim_pid:-} ]] || return 0
  kill -INT "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
