#!/usr/bin/env bash
# What the tracing library adds to one call: hyperfine times the test
# driver making 2,000 writes and 2,000 reads of nearly full data areas,
# printing nothing (the longest log lines), on the tests' vendor library,
# once directly and once through the tracing library, the two in one
# invocation; the difference of the median wall times is shared out over
# the calls. Expects a native build in build/ (tools/test-all.sh makes it).
#   bench/trace_cost.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-2000}
runs=15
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

# -N: each command started directly, no shell whose start-up would be in
# both times.
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  --prepare "rm -f $work/trace.log" \
  -n direct "$driver $vendor $steps" -n traced "$driver $trace $steps" >/dev/null
python3 - "$work/times.json" "$((2 * pairs + 1))" "$runs" <<'PY'
import json
import sys

export, calls, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3]
median = {r["command"]: r["median"] for r in json.load(open(export))["results"]}
print(f"{calls} calls, median wall time of {runs} runs: direct {median['direct'] * 1e3:.1f} ms, "
      f"traced {median['traced'] * 1e3:.1f} ms")
print(f"tracing library: {(median['traced'] - median['direct']) / calls * 1e6:.2f} us per call "
      f"(log line of about 14,200 bytes, written and flushed)")
PY
