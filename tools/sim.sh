# shellcheck shell=bash
# Starting and stopping wuk-sim for the tools and the benchmark that run wuk
# against it (sourced). The simulator is $WUK_SIM, by default the one in
# build/. Only the simulator started here is ever signalled, by its own pid.

SIM_READY_WAIT_S=5

sim_pid=
sim_log=
sim_bound_ports=

# start_sim LOG [OPTION...]: starts wuk-sim with stdout and stderr to LOG and
# waits until it has written the four ports it bound to descriptor 3
# (--ports-fd, in the form of sim/sim_constants.h), read from a pipe. Sets
# sim_pid; fails, showing LOG, if the simulator ends or stays silent first.
start_sim() {
    sim_log=$1
    shift
    local dir ports
    dir=$(mktemp -d)
    mkfifo "$dir/ports"
    "${WUK_SIM:-build/sim/wuk-sim}" --ports-fd 3 "$@" >"$sim_log" 2>&1 3>"$dir/ports" &
    sim_pid=$!
    exec {ports}<"$dir/ports"
    rm -rf "$dir"
    sim_bound_ports=
    read -r -t "$SIM_READY_WAIT_S" -u "$ports" sim_bound_ports || true
    exec {ports}<&-
    if [[ $sim_bound_ports =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]]; then
        return 0
    fi
    stop_sim
    cat "$sim_log" >&2
    return 1
}

# The four ports that the simulator started last bound, separated by blanks.
sim_ports() {
    echo "$sim_bound_ports"
}

stop_sim() {
    [[ -n $sim_pid ]] || return 0
    kill -INT "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}
