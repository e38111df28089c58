#!/usr/bin/env bash
# How long tshark takes to open a trace log of 20,000 calls with the
# plugin: as `tshark -r` prints it (the one-line summary, each packet's
# Info column), and with every field dissected (`-V`, the whole tree of
# each packet); beside the same packets saved as pcapng and read without it
# (tshark's own start-up, reading and printing). Prints hyperfine's report
# and then each command's median, least and greatest time.
#   bench/wireshark_open.sh [BUILD]     (default: build, as tools/test-all.sh makes it)
# Needs tshark, hyperfine and python3 (tools/install-deps.sh bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# The log's run talks to wuk-sim on the unit's ports: a network of its own.
[[ -n ${WUK_OWN_NETWORK:-} ]] || exec "$root/tools/own-network.sh" bash "$0" "$@"
plugin=$build/wireshark/wuketc.lua
calls=${WUK_BENCH_CALLS:-20000}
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

# One run of the tracing library over the stand-in library against wuk-sim:
# the test driver makes a start-up run's requests, each write and its read,
# over and over; the log is the tracing library's own.
start_sim "$work/sim.log"
ids=(2772 2460 2455 2457 2459 1406 1407 1405 2450)
steps=(init)
for ((i = 0; 2 * i + 1 < calls; i++)); do steps+=("write:${ids[i % ${#ids[@]}]}" read); done
WUKETC_REAL=$build/wuketc_gen/libwuketc_gen.so WUKETC_TRACE_LOG=$work/calls.log \
    "$driver" "$build/trace/libwuketc_gen.so" "${steps[@]}" >/dev/null
stop_sim
tshark -X "lua_script:$plugin" -r "$work/calls.log" -w "$work/calls.pcapng"
echo "$(($(wc -l < "$work/calls.log") - 1)) calls, $(wc -c < "$work/calls.log") bytes"

hyperfine -N --warmup 1 --runs "${WUK_BENCH_RUNS:-5}" --export-json "$work/times.json" \
    -n "log with the plugin" "tshark -X lua_script:$plugin -r $work/calls.log" \
    -n "log with the plugin, every field (-V)" "tshark -X lua_script:$plugin -r $work/calls.log -V" \
    -n "pcapng without it" "tshark -r $work/calls.pcapng"
python3 - "$work/times.json" <<'REPORT'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:40} median {r['median']:.3f} s ({r['min']:.3f} to {r['max']:.3f} s, {len(r['times'])} runs)")
REPORT
