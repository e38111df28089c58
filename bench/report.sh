# shellcheck shell=bash disable=SC2154  # the figures' files and settings are bench/run's
# The report of bench/run (sourced once everything is measured): the figures
# taken from the files the runs left in $out, the table, and the notes that
# say where each difference comes from.

# ---------------------------------------------------------------- figures
# wall PROGRAM: the median wall time of its runs; wine_wall PROGRAM: the
# same under Wine, less Wine's start-up.
wall() { median <"$out/wall-$1.txt"; }
wall_wuk=$(wall wuk)
wall_pauses=$(wall pauses_only)
if [[ -z $wine_why ]]; then
    wine_start=$(wall wine-start)
    wine_wall() { calc "$(wall "wine-$1") - $wine_start" 3; }
    wine_wuk=$(wine_wall wuk)
    wine_pauses=$(wine_wall pauses_only)
fi

heap_field() { sed -n "s/.*total heap usage: \([0-9,]*\) allocs, [0-9,]* frees, \([0-9,]*\) bytes.*/\\$1/p" "$2" | tr -d ,; }
allocs_wuk=$(heap_field 1 "$out/wuk.memcheck")
allocs_minimal=$(heap_field 1 "$out/minimal.memcheck")
bytes_wuk=$(heap_field 2 "$out/wuk.memcheck")
bytes_minimal=$(heap_field 2 "$out/minimal.memcheck")

rss() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
rss_wuk=$(rss "$out/wuk.time")
rss_minimal=$(rss "$out/minimal.time")

instructions() { sed -n 's/^summary: //p' "$1"; }
ir_wuk=$(instructions "$out/wuk.callgrind")
ir_minimal=$(instructions "$out/minimal.callgrind")

# rt_figure KIND FIELD: the median over the rounds of one field.
rt_figure() { field_after "$2" "$out/rt-$1.txt" | median; }
lib_median=$(rt_figure library median_us)
lib_p99=$(rt_figure library p99_us)
raw_median=$(rt_figure raw median_us)
plain_median=$(rt_figure plain median_us)
plain2_median=$(rt_figure plain2 median_us)
plain_p99=$(rt_figure plain p99_us)
warm_up=$(rt_figure plain warm_up)
counted=$((COUNTED_ROUND_TRIPS + warm_up))

# ---------------------------------------------------------------- table
rows=()
# row MEASURE WUK FLOOR OVERHEAD RATIO TARGET HOLDS
row() {
    local IFS='|'
    rows+=("$*")
}
row "measure" "wuk" "floor / baseline" "overhead" "ratio" "target" "holds?"
row "start-up run, wall, median of $RUNS" "$(calc "$wall_wuk" 1) ms" "$PAUSE_FLOOR_MS ms (the ten pauses)" \
    "$(signed "$wall_wuk - $PAUSE_FLOOR_MS" 1) ms" "$(calc "$wall_wuk / $PAUSE_FLOOR_MS" 4)" "-" "-"
row "start-up run vs pauses_only, wall" "$(calc "$wall_wuk" 1) ms" "$(calc "$wall_pauses" 1) ms (pauses_only)" \
    "$(signed "$wall_wuk - $wall_pauses" 1) ms" "$(calc "$wall_wuk / $wall_pauses" 4)" "<= +$WALL_TARGET_MS ms" \
    "$(holds "$wall_wuk - $wall_pauses <= $WALL_TARGET_MS")"
# stage_rows WALL_OF: the stages between the pauses and a whole run, each
# against the one before it; WALL_OF names the function that gives a
# program's wall time.
stage_rows() {
    local previous=pauses_only stage now before
    for stage in "${STAGES[@]}" wuk; do
        now=$("$1" "$stage")
        before=$("$1" "$previous")
        row "  of it: ${STAGE_TEXT[$stage]}" "$(calc "$now" 1) ms ($stage)" "$(calc "$before" 1) ms ($previous)" \
            "$(signed "$now - $before" 1) ms" "-" "-" "-"
        previous=$stage
    done
}
stage_rows wall
if [[ -z $wine_why ]]; then
    row "Wine: wuk.exe less Wine start-up, median of $WINE_RUNS" "$(calc "$wine_wuk" 1) ms" "$PAUSE_FLOOR_MS ms (the ten pauses)" \
        "$(signed "$wine_wuk - $PAUSE_FLOOR_MS" 1) ms" "$(calc "$wine_wuk / $PAUSE_FLOOR_MS" 4)" "-" "-"
    row "Wine: wuk.exe vs pauses_only.exe, both less start-up" "$(calc "$wine_wuk" 1) ms" \
        "$(calc "$wine_pauses" 1) ms (pauses_only.exe)" "$(signed "$wine_wuk - $wine_pauses" 1) ms" \
        "$(calc "$wine_wuk / $wine_pauses" 4)" "<= +$WALL_TARGET_MS ms" "$(holds "$wine_wuk - $wine_pauses <= $WALL_TARGET_MS")"
    stage_rows wine_wall
else
    row "Wine: wuk.exe start-up run" "n/a: $wine_why" "-" "-" "-" "<= +$WALL_TARGET_MS ms" "n/a"
fi
row "heap allocations (memcheck)" "$allocs_wuk" "$allocs_minimal (minimal)" "$(signed "$allocs_wuk - $allocs_minimal" 0)" \
    "$(calc "$allocs_wuk / ($allocs_minimal > 0 ? $allocs_minimal : 1)" 2)" "<= +0" "$(holds "$allocs_wuk <= $allocs_minimal")"
row "heap bytes allocated (memcheck)" "$(grouped "$bytes_wuk") B" "$(grouped "$bytes_minimal") B (minimal)" \
    "$(grouped "$(signed "$bytes_wuk - $bytes_minimal" 0)") B" "$(calc "$bytes_wuk / ($bytes_minimal > 0 ? $bytes_minimal : 1)" 2)" "-" "-"
row "peak RSS (/usr/bin/time -v)" "$(grouped "$rss_wuk") kB" "$(grouped "$rss_minimal") kB (minimal)" \
    "$(grouped "$(signed "$rss_wuk - $rss_minimal" 0)") kB" "$(calc "$rss_wuk / $rss_minimal" 2)" "-" "-"
row "library round trip, median" "$lib_median us" "$plain_median us (plain TCP)" "$(signed "$lib_median - $plain_median" 2) us" \
    "$(calc "$lib_median / $plain_median" 2)" "<= ${ROUND_TRIP_TARGET_RATIO}x" \
    "$(holds "$lib_median <= $ROUND_TRIP_TARGET_RATIO * $plain_median")"
row "library round trip, 99th percentile" "$lib_p99 us" "$plain_p99 us (plain TCP)" "$(signed "$lib_p99 - $plain_p99" 2) us" \
    "$(calc "$lib_p99 / $plain_p99" 2)" "-" "-"
row "  of it: a second connection, median" "$plain2_median us (plain, 2 connections)" "$plain_median us (plain TCP)" \
    "$(signed "$plain2_median - $plain_median" 2) us" "$(calc "$plain2_median / $plain_median" 2)" "-" "-"
row "  of it: wuk-sim, median" "$raw_median us (raw frames)" "$plain2_median us (plain, 2 connections)" \
    "$(signed "$raw_median - $plain2_median" 2) us" "$(calc "$raw_median / $plain2_median" 2)" "-" "-"
row "  of it: the library, median" "$lib_median us" "$raw_median us (raw frames to wuk-sim)" \
    "$(signed "$lib_median - $raw_median" 2) us" "$(calc "$lib_median / $raw_median" 2)" "-" "-"
row "instructions, one run (callgrind)" "$(grouped "$ir_wuk")" "$(grouped "$ir_minimal") (minimal)" \
    "$(grouped "$(signed "$ir_wuk - $ir_minimal" 0)")" "$(calc "$ir_wuk / $ir_minimal" 2)" "- (the stable figure)" "-"

echo
echo "wuk benchmark, $(date '+%Y-%m-%d %H:%M:%S %Z'), $(uname -sr), $(nproc) cores, $compiler_version, Release"
echo
printf '%s\n' "${rows[@]}" | awk -F'|' -f "$here/table.awk"

# ---------------------------------------------------------------- notes
# Inclusive (or, with "self", exclusive) instructions of the function named
# by the regular expression, in a callgrind profile.
instructions_of() {
    local mode=--inclusive=yes
    [[ ${3:-} == self ]] && mode=--inclusive=no
    callgrind_annotate "$mode" --threshold=100 "$1" 2>/dev/null |
        awk -v f="$2" '{ for (i = 2; i <= NF; ++i) if ($i ~ ("[:]" f "$")) { gsub(",", "", $1); if ($1 > m) m = $1 } }
            END { print m + 0 }'
}
# System calls of a strace log, as "name n, ..." most frequent first.
strace_counts() {
    sed -n 's/^\([a-z0-9_]*\)(.*/\1/p' "$1" | sort | uniq -c | sort -k1,1nr -k2 |
        awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }'
}

# What wuk maps beyond what minimal maps.
extra_libraries=$(comm -23 <(ldd "$build/src/wuk" | awk '{ print $1 }' | sort) \
    <(ldd "$build/bench/minimal" | awk '{ print $1 }' | sort) | paste -sd ' ' -)

echo
echo "Notes"
echo "- Start-up runs: wall time from fork to exit (bench/wall_clock), the programs in turn; spread over the runs:" \
    "wuk $(spread 1 <"$out/wall-wuk.txt") ms, pauses_only $(spread 1 <"$out/wall-pauses_only.txt") ms." \
    "pauses_only makes the same ten pauses through the same Sleep (src/platform_posix.cpp: nanosleep loop)" \
    "and overshoots them by $(signed "$wall_pauses - $PAUSE_FLOOR_MS" 1) ms, its start and exit included."
cpu_and_faults() {
    local program sep=
    for program in pauses_only "${STAGES[@]}" wuk; do
        printf '%s%s %s ms, %s faults' "$sep" "$program" "$(calc "$(median <"$out/cpu-$program.txt")" 2)" \
            "$(median <"$out/faults-$program.txt")"
        sep="; "
    done
}
echo "  CPU time (user + system) and minor page faults of a run, medians: $(cpu_and_faults)." \
    "load_only's share is the loading of libwuketc_gen.so and what it needs: ${extra_libraries:-nothing}."
if [[ -f $out/wuk.strace ]]; then
    one_byte_writes=$(grep -c '^write(1, .*, 1) *= 1$' "$out/wuk.strace" || true)
    echo "  System calls of one run (strace): wuk $(grep -c '^[a-z]' "$out/wuk.strace") — $(strace_counts "$out/wuk.strace");" \
        "pauses_only $(grep -c '^[a-z]' "$out/pauses_only.strace"). Of wuk's writes, $one_byte_writes are of one byte:" \
        "stdout is unbuffered, so each printf goes out in pieces (a %c is a write of its own)."
fi
if [[ -z $wine_why ]]; then
    echo "- Wine (private prefix, server kept up): start-up of a trivial console program (minimal.exe)" \
        "$(calc "$wine_start" 1) ms median ($(spread 1 <"$out/wall-wine-start.txt") ms), subtracted from the Wine rows;" \
        "that spread bounds their precision. pauses_only.exe (Windows Sleep) comes out at" \
        "$(signed "$wine_pauses - $PAUSE_FLOOR_MS" 1) ms from the ten pauses." \
        "wuk.exe and wuketc_gen.dll are build-win's (build type $win_type); the floor programs are cross-built here" \
        "with $WIN_CXX ${WIN_CXX_FLAGS[*]}."
    echo "  The library's round trip under Wine (round_trip.exe with build-win's wuketc_gen.dll, $WINE_ROUND_TRIPS round trips):" \
        "median $(rt_figure wine median_us) us, 99th percentile $(rt_figure wine p99_us) us, against $lib_median us natively:" \
        "every Winsock call goes through Wine's server."
else
    echo "- Wine rows skipped: $wine_why."
fi

echo "- Heap allocations by origin (valgrind --xtree-memory=full, grouped by bench/alloc_sites.awk):"
awk -f "$here/alloc_sites.awk" "$out/wuk.xtree" >"$out/alloc-sites-wuk.txt"
awk -f "$here/alloc_sites.awk" "$out/minimal.xtree" >"$out/alloc-sites-minimal.txt"
for program in wuk minimal; do
    awk -F'\t' -v p="$program" '{ printf "    %-8s %3d allocs %8d B  %s\n", p, $1, $2, $3 }' "$out/alloc-sites-$program.txt"
done
if [[ -n $cxx_runtime ]] && ! ldd "$build/bench/minimal" | grep -q 'libstdc++'; then
    imports=$(nm -D --undefined-only "$build/src/wuk" "$build/wuketc_gen/libwuketc_gen.so" 2>/dev/null |
        awk '/GLIBCXX|CXXABI/ { print $2 }' | sed 's/@.*//' | c++filt | sort -u | paste -sd ';' -)
    echo "    The _dl_init block is libstdc++'s emergency exception pool, made when libstdc++ is loaded." \
        "minimal does not load libstdc++; wuk does only because libwuketc_gen.so imports from it: ${imports:-?}."
fi
echo "- Peak RSS: wuk maps, beyond what minimal maps: ${extra_libraries:-nothing}."

echo "- Round trips: medians of $ROUND_TRIP_ROUNDS rounds of $ROUND_TRIPS timed round trips each (after $warm_up untimed)," \
    "version request (6 bytes) and answer (6+12 bytes). The library and raw-frame rows include wuk-sim, a poll loop" \
    "over nine descriptors that logs each frame it receives and sends (its stdout, line-buffered, goes to a file:" \
    "one write per line). Plain TCP is a blocking TCP_NODELAY connection to a process that only answers; the library" \
    "and the raw frames (plain blocking calls, bench/sim_round_trip) go out on one connection and come back on" \
    "another, and so does the plain ping-pong over two connections."
echo "    Against the plain ping-pong over two connections, as the unit's port layout has it, the library's median" \
    "round trip is $(calc "$lib_median / $plain2_median" 2) times as long ($(signed "$lib_median - $plain2_median" 2) us)."
if [[ -n $syscall_tool ]]; then
    echo "    System calls per round trip ($syscall_tool, $counted round trips):" \
        "library client: $(per_round_trip "$out/syscalls-library-client.txt" "$counted" "$SYSCALL_SHOWN_FROM");" \
        "wuk-sim: $(per_round_trip "$out/syscalls-sim.txt" "$counted" "$SYSCALL_SHOWN_FROM");" \
        "plain TCP, both ends: $(per_round_trip "$out/syscalls-plain.txt" "$counted" "$SYSCALL_SHOWN_FROM")."
else
    echo "    (neither perf nor strace can count system calls here.)"
fi
rt_profile=$out/round_trip.callgrind
cleared_stores=$(((MESSAGE_DATA_SIZE - VERSION_ANSWER_SIZE) / STORE_BYTES))
echo "    The library's instructions per round trip (callgrind, $counted round trips):" \
    "etc_Write $(calc "$(instructions_of "$rt_profile" etc_Write) / $counted" 0)," \
    "etc_Read $(calc "$(instructions_of "$rt_profile" etc_Read) / $counted" 0)," \
    "of which read_frame's own $(calc "$(instructions_of "$rt_profile" 'read_frame.*' self) / $counted" 0)," \
    "nearly all of it the memset that clears the rest of the data area (inlined as rep stos: $cleared_stores" \
    "8-byte stores, each counted), and the clock (io::now_ms) $(calc "$(instructions_of "$rt_profile" 'io::now_ms\(\)') / $counted" 0)."

echo "- Instructions: of wuk's $(grouped "$ir_wuk"), $(grouped "$(instructions_of "$out/wuk.callgrind" main)") are in main" \
    "(the run itself) and $(grouped "$(instructions_of "$out/wuk.callgrind" _dl_relocate_object)") in the dynamic" \
    "linker's relocation of the loaded libraries (_dl_relocate_object); minimal's relocation:" \
    "$(grouped "$(instructions_of "$out/minimal.callgrind" _dl_relocate_object)")."
echo "- Logs and raw figures of this run: $out"
