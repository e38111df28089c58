# shellcheck shell=bash
# Starting and stopping wuk-sim for the tools and the benchmark that run wuk
# against it (sourced). The simulator is $WUK_SIM, by default the one in
# build/. Only the simulator started here is ever signalled, by its own pid.

# The simulator's first line says that it listens and ends in the four ports
# it bound (its wording is the simulator's own, in sim/sim_constants.h).
SIM_READY_LINE='1s/^.* \([0-9][0-9]* [0-9][0-9]* [0-9][0-9]* [0-9][0-9]*\)$/\1/p'
SIM_READY_POLLS=500          # of SIM_READY_POLL_S each: 5 s in all
SIM_READY_POLL_S=0.01
# Other runs on this machine may hold the unit's default ports for a while.
SIM_BIND_TRIES=10
SIM_BIND_RETRY_S=2

sim_pid=
sim_log=
# A command that runs the simulator, such as strace; sim_pid is then its pid.
sim_wrapper=()

# start_sim LOG [OPTION...]: starts wuk-sim with stdout and stderr to LOG and
# waits for its ready line. Sets sim_pid; fails, showing LOG, if it exits first.
start_sim() {
    sim_log=$1
    shift
    "${sim_wrapper[@]}" "${WUK_SIM:-build/sim/wuk-sim}" "$@" >"$sim_log" 2>&1 &
    sim_pid=$!
    local i
    for ((i = 0; i < SIM_READY_POLLS; ++i)); do
        [[ -n $(sed -n "$SIM_READY_LINE" "$sim_log") ]] && return 0
        if ! kill -0 "$sim_pid" 2>/dev/null; then
            cat "$sim_log" >&2
            wait "$sim_pid" 2>/dev/null || true
            sim_pid=
            return 1
        fi
        sleep "$SIM_READY_POLL_S"
    done
    stop_sim
    return 1
}

# start_sim_retrying LOG [OPTION...]: start_sim, tried again while the ports
# are taken.
start_sim_retrying() {
    local try
    for ((try = 1; try <= SIM_BIND_TRIES; ++try)); do
        start_sim "$@" && return 0
        echo "bench: wuk-sim could not start (try $try of $SIM_BIND_TRIES): $(tail -n 1 "$1")" >&2
        sleep "$SIM_BIND_RETRY_S"
    done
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

# Waits for a simulator started with --exit-on-disconnect to leave by itself.
await_sim() {
    [[ -n $sim_pid ]] || return 0
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}
