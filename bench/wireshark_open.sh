#!/usr/bin/env bash
# How long tshark takes to open a trace log with the plugin, beside the same
# packets saved as pcapng and read without it (tshark's own start-up,
# reading and printing): as `tshark -r` prints it (the one-line summary,
# each packet's Info column) and with every field dissected (`-V`, the
# whole tree of each packet), each pair run alternately by one hyperfine
# invocation. Prints hyperfine's report, then each command's median, least
# and greatest time and each pair's ratio of medians.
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

hyperfine -N --warmup 1 --runs "${WUK_BENCH_RUNS:-5}" --export-json "$work/times.json" \
    -n "log with the plugin" "tshark -X lua_script:$plugin -r $log" \
    -n "pcapng without it" "tshark -r $work/calls.pcapng" \
    -n "log with the plugin, every field (-V)" "tshark -X lua_script:$plugin -r $log -V" \
    -n "pcapng without it (-V)" "tshark -r $work/calls.pcapng -V"
python3 - "$work/times.json" <<'REPORT'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"{r['command']:40} median {r['median']:.3f} s ({r['min']:.3f} to {r['max']:.3f} s, {len(r['times'])} runs)")
for log, pcapng in zip(results[0::2], results[1::2]):
    print(f"{log['command']:40} {log['median'] / pcapng['median']:.2f} times the pcapng's")
REPORT
