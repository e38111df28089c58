#!/usr/bin/env bash
# What the tracing library adds to one call: hyperfine times the test
# driver making 2,000 writes and 2,000 reads of nearly full data areas, printing nothing (the
# longest log lines) on the tests' vendor library, once directly and once
# through the tracing library, and the difference is shared out over the
# calls. Expects a native build in build/ (tools/test-all.sh makes it).
#   bench/trace_cost.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-2000}
driver=build/tests/link_driver
vendor=build/tests/vendor/libwuketc_gen.so
trace=build/trace/libwuketc_gen.so
for f in "$driver" "$vendor" "$trace"; do
  [[ -e $f ]] || { echo "no $f: build first (cmake -S . -B build && cmake --build build)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
steps="init quiet"
for ((i = 0; i < pairs; i++)); do steps+=" write:2457:gaps read"; done
export WUKETC_REAL=$PWD/$vendor WUKETC_TRACE_LOG=$work/trace.log

hyperfine --warmup 2 --runs 15 --export-csv "$work/times.csv" \
  --prepare "rm -f $work/trace.log" \
  -n direct "$driver $vendor $steps" -n traced "$driver $trace $steps" >/dev/null
calls=$((2 * pairs + 1))
awk -F, -v calls="$calls" '
  NR > 1 { median[$1] = $5 }
  END {
    per_call = (median["traced"] - median["direct"]) / calls * 1e6
    printf "%d calls, median of 15 runs: direct %.1f ms, traced %.1f ms\n", calls,
           median["direct"] * 1e3, median["traced"] * 1e3
    printf "tracing library: %.2f us per call (log line of %s bytes, written and flushed)\n",
           per_call, "about 14,200"
  }' "$work/times.csv"
