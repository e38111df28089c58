#!/usr/bin/env bash
# How long tshark takes to open a trace log with the plugin, beside the same
# packets saved as pcapng and read without it (tshark's own start-up,
# reading and printing): as `tshark -r` prints it (the one-line summary,
# each packet's Info column) and with every field dissected (`-V`, the
# whole tree of each packet). Hyperfine runs the four commands in rounds of
# one run each, the log and its pcapng in turn first; the script prints each
# command's median, least and greatest time, and each pair's ratio, the
# median of each round's own (WUK_BENCH_RUNS rounds, 10).
#   bench/wireshark_open.sh [BUILD [LOG]]   (default: build, as tools/test-all.sh makes it)
# Without LOG it writes one through the tracing library over the stand-in
# against wuk-sim: WUK_BENCH_LOG_RUNS (1,000) runs of the test driver, each
# etc_Init and a start-up run's nine steps, a write and its read each.
# Needs tshark, hyperfine and python3 (tools/install-deps.sh bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
log=${2:-}
# The log's runs talk to wuk-sim on the unit's ports: a network of its own.
[[ -n $log || -n ${WUK_OWN_NETWORK:-} ]] || exec "$root/tools/own-network.sh" bash "$0" "$@"
plugin=$build/wireshark/wuketc.lua
driver=$build/tests/link_driver
for f in "$plugin" "$driver" "$build/trace/libwuketc_gen.so" "$build/wuketc_gen/libwuketc_gen.so" \
         "$build/sim/wuk-sim"; do
  [[ -e $f ]] || { echo "$0: no $f (cmake --build $build)" >&2; exit 1; }
done

work=$(mktemp -d)
WUK_SIM=$build/sim/wuk-sim
# shellcheck source=../tools/sim.sh
source "$root/tools/sim.sh"
trap 'stop_sim; rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME=$work/home

if [[ -z $log ]]; then
  log=$work/calls.log
  start_sim "$work/sim.log"
  steps=(init)
  for id in 2772 2460 2455 2457 2459 1406 1407 1405 2450; do steps+=("write:$id" read); done
  for ((run = 0; run < ${WUK_BENCH_LOG_RUNS:-1000}; run++)); do
    WUKETC_REAL=$build/wuketc_gen/libwuketc_gen.so WUKETC_TRACE_LOG=$log \
        "$driver" "$build/trace/libwuketc_gen.so" "${steps[@]}" >/dev/null
  done
  stop_sim
fi
tshark -X "lua_script:$plugin" -r "$log" -w "$work/calls.pcapng"
echo "$(grep -c '^# wuketc_trace ' "$log") runs, $(grep -vc '^#' "$log") calls, $(wc -c < "$log") bytes"

# Rounds of one run each, the log and its pcapng alternately first: a
# round's ratio is of two runs side by side in time. -N: each command
# started directly, no shell whose start-up would be in both times.
rounds=${WUK_BENCH_RUNS:-10}
summary=(-n "log" "tshark -X lua_script:$plugin -r $log" -n "pcapng" "tshark -r $work/calls.pcapng")
tree=(-n "log -V" "tshark -X lua_script:$plugin -r $log -V" -n "pcapng -V" "tshark -r $work/calls.pcapng -V")
# The pcapng also as a user with the plugin installed reads it: the same
# dissection, only the file reader differs.
decoded=(-n "pcapng+plugin" "tshark -X lua_script:$plugin -r $work/calls.pcapng"
         -n "pcapng+plugin -V" "tshark -X lua_script:$plugin -r $work/calls.pcapng -V")
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2 == 0)); then
    set -- "${summary[@]:3:3}" "${summary[@]:0:3}" "${tree[@]:3:3}" "${tree[@]:0:3}" "${decoded[@]}"
  else
    set -- "${summary[@]}" "${tree[@]}" "${decoded[@]}"
  fi
  hyperfine -N --warmup 1 --runs 1 --export-json "$work/round-$r.json" "$@" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
done
python3 - "$work" "$rounds" <<'REPORT'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
times = [{r["command"]: r["median"] for r in json.load(open(f"{work}/round-{i}.json"))["results"]}
         for i in range(1, rounds + 1)]
for name in ("log", "pcapng", "pcapng+plugin", "log -V", "pcapng -V", "pcapng+plugin -V"):
    t = [round_[name] for round_ in times]
    print(f"tshark -r {name:16} median {statistics.median(t):.3f} s ({min(t):.3f} to {max(t):.3f} s, {rounds} rounds)")
for log, pcapng in (("log", "pcapng"), ("log -V", "pcapng -V"),
                    ("log", "pcapng+plugin"), ("log -V", "pcapng+plugin -V")):
    ratios = [round_[log] / round_[pcapng] for round_ in times]
    print(f"tshark -r {log:6} {statistics.median(ratios):.2f} times {pcapng}'s "
          f"({min(ratios):.2f} to {max(ratios):.2f}, each round's own)")
REPORT
