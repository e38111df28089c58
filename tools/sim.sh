# shellcheck shell=bash
# Starting and stopping wuk-sim for the tools and the benchmark that run wuk
# against it (sourced). The simulator is $WUK_SIM, by default the one in
# build/. Only the simulator started here is ever signalled, by its own pid.

# The simulator's first line says that it listens and ends in the four ports
# it bound (its wording is the simulator's own, in sim/sim_constants.h).
SIM_READY_LINE='1s/^.* \([0-9][0-9]* [0-9][0-9]* [0-9][0-9]* [0-9][0-9]*\)$/\1/p'
SIM_READY_WAIT_S=5

sim_pid=
sim_log=

# start_sim LOG [OPTION...]: starts wuk-sim with stdout and stderr to LOG and
# waits for its ready line, read from a pipe as it is written. Sets sim_pid;
# fails, showing LOG, if the simulator ends or stays silent first.
start_sim() {
    sim_log=$1
    shift
    local dir ready line
    dir=$(mktemp -d)
    mkfifo "$dir/ready"
    # tee copies the log into the pipe until the first line has been read;
    # after that (-p) it goes on writing the file alone.
    "${WUK_SIM:-build/sim/wuk-sim}" "$@" > >(tee -p "$sim_log" >"$dir/ready") 2>&1 &
    sim_pid=$!
    exec {ready}<"$dir/ready"
    rm -rf "$dir"
    line=
    read -r -t "$SIM_READY_WAIT_S" -u "$ready" line || true
    exec {ready}<&-
    if [[ -n $(sed -n "$SIM_READY_LINE" <<<"$line") ]]; then
        return 0
    fi
    stop_sim
    cat "$sim_log" >&2
    return 1
}

# The four ports named by the running simulator's ready line.
sim_ports() {
    sed -n "$SIM_READY_LINE" "$sim_log"
}

stop_sim() {
    [[ -n $sim_pid ]] || return 0
    kill -INT "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}
