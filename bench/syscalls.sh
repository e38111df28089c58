# shellcheck shell=bash
# System-call counts for bench/run (sourced): perf's syscall tracepoints where
# perf may use them (they count without slowing the program), else strace -c
# (which slows it, so that its reads find data waiting more often than in a
# real run), else none.

# The calls counted one by one under perf; the rest only in the total.
PERF_SYSCALLS=(recvfrom sendto poll write read)
syscall_tool=
if command -v perf >/dev/null && perf stat -e raw_syscalls:sys_enter -o /dev/null true 2>/dev/null; then
    syscall_tool=perf
elif command -v strace >/dev/null; then
    syscall_tool=strace
fi

# syscall_counter OUTPUT: sets the array `counter` to a command prefix that
# runs a program (and the processes it starts) and writes its counts to
# OUTPUT.
# shellcheck disable=SC2034  # counter is for bench/run
syscall_counter() {
    case $syscall_tool in
    perf)
        local events=raw_syscalls:sys_enter name
        for name in "${PERF_SYSCALLS[@]}"; do events+=",syscalls:sys_enter_$name"; done
        counter=(perf stat "-x," -o "$1" -e "$events" --)
        ;;
    strace) counter=(strace -f -c -o "$1") ;;
    *) counter=() ;;
    esac
}

# syscall_table OUTPUT: the counts as "NAME COUNT" lines, "all" for the total.
syscall_table() {
    case $syscall_tool in
    perf)
        awk -F, '$3 ~ /sys_enter/ { name = $3; sub(/^syscalls:sys_enter_/, "", name)
            if (name == "raw_syscalls:sys_enter") name = "all"; print name, $1 }' "$1"
        ;;
    strace) awk '$4 ~ /^[0-9]+$/ { print ($NF == "total" ? "all" : $NF), $4 }' "$1" ;;
    esac
}

# per_round_trip OUTPUT ROUND_TRIPS SHOWN_FROM: "name n, ... (n in all)" per
# round trip, for the calls made at least SHOWN_FROM times per round trip.
per_round_trip() {
    syscall_table "$1" | awk -v n="$2" -v from="$3" '
        $1 == "all" { all = $2 / n; next }
        $2 / n >= from { printf "%s%s %.1f", sep, $1, $2 / n; sep = ", " }
        END { printf " (%.1f in all)", all }'
}
