#!/usr/bin/env bash
# What the tracing library adds to one call: hyperfine times the test
# driver making 2,000 writes and 2,000 reads of nearly full data areas,
# printing nothing (the longest log lines), on the tests' vendor library,
# once directly and once through the tracing library, the two alternately in
# rounds (the one first in odd rounds, the other in even ones); each round's
# difference of wall times is shared out over the calls, and the median of
# the rounds is the figure. Expects a native build in build/
# (tools/test-all.sh makes it).
#   bench/trace_cost.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-2000}
rounds=15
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
for ((r = 1; r <= rounds; r++)); do
  direct=(-n direct "$driver $vendor $steps") traced=(-n traced "$driver $trace $steps")
  if ((r % 2 == 0)); then set -- "${traced[@]}" "${direct[@]}"; else set -- "${direct[@]}" "${traced[@]}"; fi
  hyperfine -N --warmup 1 --runs 1 --export-json "$work/round-$r.json" \
    --prepare "rm -f $work/trace.log" "$@" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
done
python3 - "$work" "$((2 * pairs + 1))" "$rounds" <<'PY'
import json
import statistics
import sys

work, calls, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
medians = [{r["command"]: r["median"] for r in json.load(open(f"{work}/round-{i}.json"))["results"]}
           for i in range(1, rounds + 1)]
per_call = [(m["traced"] - m["direct"]) / calls * 1e6 for m in medians]
print(f"{calls} calls, median wall time of {rounds} alternating rounds: "
      f"direct {statistics.median(m['direct'] for m in medians) * 1e3:.1f} ms, "
      f"traced {statistics.median(m['traced'] for m in medians) * 1e3:.1f} ms")
print(f"tracing library: {statistics.median(per_call):.2f} us per call "
      f"({min(per_call):.2f} - {max(per_call):.2f}; log line of about 14,200 bytes, written and flushed)")
PY
