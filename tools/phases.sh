# shellcheck shell=bash
# Phases side by side, for the test commands (sourced). A phase is a command
# (a function of the caller's or a program) that runs in the background with
# its output in a log of its own; once it ends, that log is printed whole
# under the phase's name, so that no two phases' lines mix. A phase may wait
# for others, declared before it, to pass first.
#   phase NAME [AFTER...] -- COMMAND [ARGUMENT...]
#   phases_run     runs them all, each as soon as it may, then lists each
#                  phase's result and time; exit status 1 when one failed or
#                  could not start because one it waits for failed (not in
#                  a condition, where a phase's commands would not stop at
#                  their first failure; it sets the EXIT trap)
# Each phase is a process group of its own: an interrupted run stops them all.

phase_names=()
declare -A phase_after phase_command phase_state phase_began phase_took phase_group phase_of_pid
phase_logs=

phase() {
    local name=$1 after=()
    shift
    while [[ $1 != -- ]]; do after+=("$1"); shift; done
    shift
    phase_names+=("$name")
    phase_after[$name]=${after[*]}
    phase_command[$name]=$(printf '%q ' "$@")
    phase_state[$name]=waiting
}

phase_start() {
    local name=$1
    phase_state[$name]=running
    phase_began[$name]=$SECONDS
    echo "== $name: started at $SECONDS s"
    set -m   # for its own process group
    (eval "${phase_command[$name]}") >"$phase_logs/$name.log" 2>&1 </dev/null &
    set +m
    phase_group[$name]=$!
    phase_of_pid[$!]=$name
}

phase_end() {
    local name=$1 status=$2
    phase_took[$name]=$((SECONDS - phase_began[$name]))
    unset "phase_group[$name]"
    if [[ $status -eq 0 ]]; then phase_state[$name]=passed; else phase_state[$name]=failed; fi
    echo "== $name: ${phase_state[$name]} in ${phase_took[$name]} s; its output:"
    cat "$phase_logs/$name.log"
    [[ $status -eq 0 ]] || echo "== $name: failed (exit status $status)"
}

# Whatever still runs when the caller ends early, its whole group.
phases_stop() {
    local group
    for group in "${phase_group[@]}"; do kill -TERM -- "-$group" 2>/dev/null || true; done
    [[ -z $phase_logs ]] || rm -rf "$phase_logs"
}

phases_run() {
    local name after running pid status failed=() summary
    phase_logs=$(mktemp -d)
    trap phases_stop EXIT
    trap 'exit 130' INT TERM
    while :; do
        running=0
        for name in "${phase_names[@]}"; do
            case ${phase_state[$name]} in
            running) running=$((running + 1)); continue ;;
            waiting) ;;
            *) continue ;;
            esac
            status=ready
            for after in ${phase_after[$name]}; do
                case ${phase_state[$after]} in
                passed) ;;
                failed | not_run) status=not_run; break ;;
                *) status=waiting ;;
                esac
            done
            case $status in
            ready) phase_start "$name"; running=$((running + 1)) ;;
            not_run) phase_state[$name]=not_run; echo "== $name: not run, as ${phase_after[$name]// / or } did not pass" ;;
            esac
        done
        ((running > 0)) || break
        status=0
        wait -n -p pid || status=$?
        phase_end "${phase_of_pid[$pid]}" "$status"
    done

    # Each phase's result, time, and its CTest runs' counts.
    echo "== phases"
    for name in "${phase_names[@]}"; do
        summary=
        [[ ! -f $phase_logs/$name.log ]] ||
            summary=$(awk '/^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
                               runs++; failed += $4; tests += $NF }
                           END { if (runs) printf "%d tests in %d CTest runs, %d failed", tests, runs, failed }' \
                          "$phase_logs/$name.log")
        printf '  %-13s %-8s %6s  %s\n' "$name" "${phase_state[$name]/_/ }" \
            "${phase_took[$name]:+${phase_took[$name]} s}" "$summary"
        [[ ${phase_state[$name]} == passed ]] || failed+=("$name")
    done
    echo "  total: $SECONDS s; phases: $((${#phase_names[@]} - ${#failed[@]})) passed, ${#failed[@]} failed or not run${failed:+ (${failed[*]})}"
    [[ ${#failed[@]} -eq 0 ]]
}
