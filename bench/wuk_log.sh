#!/usr/bin/env bash
# How long wuk-log takes beside tshark with the plugin on the same calls,
# and how much memory it holds:
#   `wuk-log diff` of two logs of one run of some 20,000 calls each (the
#   second against a unit that refuses 2455), beside `tshark -r` of both;
#   `wuk-log table` over 1,000 log files (1,100 runs), beside `tshark -r`
#   of the same runs in one file; and `wuk-log table` of that one file of
#   1,100 runs, beside the same tshark.
# Hyperfine runs each pair in rounds of one run each, the two in turn first;
# the script prints each command's median, least and greatest time, each
# pair's ratio (the median of each round's own, WUK_BENCH_RUNS rounds, 10)
# and wuk-log's peak RSS (/usr/bin/time -v), also over a log of the same
# runs 30 times over.
#   bench/wuk_log.sh [BUILD]   (default: build, as tools/test-all.sh makes it)
# Needs tshark, hyperfine and python3 (tools/install-deps.sh bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# The logs' runs talk to wuk-sim on the unit's ports: a network of its own.
[[ -n ${WUK_OWN_NETWORK:-} ]] || exec "$root/tools/own-network.sh" bash "$0" "$@"
plugin=$build/wireshark/wuketc.lua
driver=$build/tests/link_driver
wuk_log=$build/wuk_log/wuk-log
for f in "$plugin" "$driver" "$wuk_log" "$build/trace/libwuketc_gen.so" "$build/wuketc_gen/libwuketc_gen.so" \
         "$build/sim/wuk-sim"; do
  [[ -e $f ]] || { echo "$0: no $f (cmake --build $build)" >&2; exit 1; }
done

work=$(mktemp -d)
WUK_SIM=$build/sim/wuk-sim
# shellcheck source=../tools/sim.sh
source "$root/tools/sim.sh"
trap 'stop_sim; rm -rf "$work"' EXIT
mkdir "$work/home" "$work/logs"
export HOME=$work/home

# trace LOG REPEATS: one run of the driver, etc_Init and the start-up
# list's nine steps REPEATS times over, into LOG.
trace() {
  local steps=(init) r id
  for ((r = 0; r < $2; r++)); do
    for id in 2772 2460 2455 2457 2459 1406 1407 1405 2450; do steps+=("write:$id" read); done
  done
  WUKETC_REAL=$build/wuketc_gen/libwuketc_gen.so WUKETC_TRACE_LOG=$1 \
      "$driver" "$build/trace/libwuketc_gen.so" "${steps[@]}" >/dev/null
}
start_sim "$work/sim.log"
trace "$work/a.log" 1111
for ((n = 0; n < 1000; n++)); do
  trace "$work/logs/site$n.log" 1
  ((n % 10 != 0)) || trace "$work/logs/site$n.log" 1
done
stop_sim
start_sim "$work/sim.log" --result 2455=7
trace "$work/b.log" 1111
stop_sim
cat "$work/a.log" "$work/b.log" >"$work/ab.log"
# a.log without its first step and its last, its calls numbered anew: the
# two differ at both ends.
python3 - "$work/a.log" >"$work/ends.log" <<'ENDS'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
calls = [l for l in lines[4:-2] if not l.startswith("#")]
print(lines[0]); print(lines[1])
for n, line in enumerate(calls, 2):
    print(re.sub(r" seq=\d+ ", f" seq={n} ", line))
ENDS
cat "$work"/logs/*.log >"$work/all.log"
for ((n = 0; n < 30; n++)); do cat "$work/all.log"; done >"$work/big.log"
echo "diff: $(grep -vc '^#' "$work/a.log") and $(grep -vc '^#' "$work/b.log") calls;" \
     "table: $(grep -c '^# wuketc_trace ' "$work/all.log") runs in $(ls "$work/logs" | wc -l) files"

rounds=${WUK_BENCH_RUNS:-10}
diff=(-n "wuk-log diff" "$wuk_log diff $work/a.log $work/b.log" -n "tshark diff" "tshark -X lua_script:$plugin -r $work/ab.log")
table=(-n "wuk-log table" "$wuk_log table $work/logs" -n "tshark table" "tshark -X lua_script:$plugin -r $work/all.log")
one=(-n "wuk-log table one log" "$wuk_log table $work/all.log")
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2 == 0)); then
    set -- "${diff[@]:3:3}" "${diff[@]:0:3}" "${table[@]:3:3}" "${table[@]:0:3}" "${one[@]}"
  else
    set -- "${diff[@]}" "${table[@]}" "${one[@]}"
  fi
  # wuk-log diff exits 1: the two logs differ.
  hyperfine -N -i --warmup 1 --runs 1 --export-json "$work/round-$r.json" "$@" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
done
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\tMaximum resident set size (kbytes): //p'; }
echo "wuk-log peak RSS: diff $(peak "$wuk_log" diff "$work/a.log" "$work/b.log") kB," \
     "diff of runs that differ at both ends $(peak "$wuk_log" diff "$work/a.log" "$work/ends.log") kB," \
     "diff of $(wc -c <"$work/big.log") bytes' last runs $(peak "$wuk_log" diff "$work/big.log" "$work/big.log") kB," \
     "table $(peak "$wuk_log" table "$work/logs") kB," \
     "table of one log of $(wc -c <"$work/big.log") bytes $(peak "$wuk_log" table "$work/big.log") kB"
python3 - "$work" "$rounds" <<'REPORT'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
times = [{r["command"]: r["median"] for r in json.load(open(f"{work}/round-{i}.json"))["results"]}
         for i in range(1, rounds + 1)]
for name in ("wuk-log diff", "tshark diff", "wuk-log table", "tshark table", "wuk-log table one log"):
    t = [round_[name] for round_ in times]
    print(f"{name:21} median {statistics.median(t):.3f} s ({min(t):.3f} to {max(t):.3f} s, {rounds} rounds)")
for job, tshark in (("diff", "diff"), ("table", "table"), ("table one log", "table")):
    ratios = [round_[f"wuk-log {job}"] / round_[f"tshark {tshark}"] for round_ in times]
    print(f"wuk-log {job:13} {statistics.median(ratios):.3f} times tshark's "
          f"({min(ratios):.3f} to {max(ratios):.3f}, each round's own; the goal: at most 0.2)")
REPORT
