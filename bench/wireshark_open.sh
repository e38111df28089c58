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
plugin=$build/wireshark/wuketc.lua
calls=${WUK_BENCH_CALLS:-20000}
[[ -f $plugin ]] || { echo "$0: no $plugin (cmake --build $build --target wuketc_lua)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME=$work/home

# A start-up run's calls, over and over: each step's write and read as the
# tracing library logs them, the BST configuration with its 146 bytes.
awk -v calls="$calls" 'BEGIN {
    print "# wuketc_trace version=1 pid=4711 start=2026-12-22T09:45:51.000000Z real=/opt/wuk/libwuketc_gen_real.so"
    entry = "000001"; while (length(entry) < 264) entry = entry "0"
    n = split("2772:version::574b30343231313730313037|2460:GET time::000000000af1296b4302|" \
              "2455:DSRC configuration:000000001400820082008200820005:00|" \
              "2457:BST configuration:000000000300000012000000020100" entry ":00|" \
              "2459:SET time:000000000af1296b4302:00|1406:TRX carrier frequency:01000009:000009|" \
              "1407:TRX uplink parameters:0102:000002|1405:TRX power mode:0102:000002|" \
              "2450:DSRC link mode:0003:", step, "|")
    for (seq = 1; seq <= calls; ++seq) {
        s = step[int((seq - 1) / 2) % n + 1]
        split(s, f, ":")
        us = seq * 50000
        printf "time=2026-12-22T%02d:%02d:%02d.%06dZ t=%d.%06d seq=%d pid=4711 fn=%s result=0 dur=0.000040 id=%s name=\"%s\" len=7052 data=%s\n",
               10 + int(us / 3600000000) % 14, int(us / 60000000) % 60, int(us / 1000000) % 60, us % 1000000,
               int(us / 1000000), us % 1000000, seq, seq % 2 ? "etc_Write" : "etc_Read", f[1], f[2],
               seq % 2 ? f[3] : f[4]
    }
}' > "$work/calls.log"
tshark -X "lua_script:$plugin" -r "$work/calls.log" -w "$work/calls.pcapng"
echo "$(grep -c '^time=' "$work/calls.log") calls, $(wc -c < "$work/calls.log") bytes"

hyperfine -N --warmup 1 --runs "${WUK_BENCH_RUNS:-5}" --export-json "$work/times.json" \
    -n "log with the plugin" "tshark -X lua_script:$plugin -r $work/calls.log" \
    -n "log with the plugin, every field (-V)" "tshark -X lua_script:$plugin -r $work/calls.log -V" \
    -n "pcapng without it" "tshark -r $work/calls.pcapng"
python3 - "$work/times.json" <<'REPORT'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']:40} median {r['median']:.3f} s ({r['min']:.3f} to {r['max']:.3f} s, {len(r['times'])} runs)")
REPORT
