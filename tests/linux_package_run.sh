#!/usr/bin/env bash
# The Linux archive used as the site guide's last section says: unpacked into
# an empty folder, the stand-in library copied beside wuk, run against the
# archive's own wuk-sim in a network of its own (the verdict says it was
# the simulator); then traced, the tracing
# library in its place and the stand-in beside it as the real one.
#   linux_package_run.sh ARCHIVE
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [[ -z ${WUK_OWN_NETWORK:-} ]]; then
  exec "$repository/tools/own-network.sh" "$0" "$archive"
fi

work=$(mktemp -d)
source "$repository/tools/sim.sh"
trap 'stop_sim; rm -rf "$work"' EXIT
top=$(basename "$archive" .tar.gz)
(cd "$work" && tar xzf "$archive")
kit=$work/$top
[[ -x $kit/wuk && -x $kit/wuk-sim ]] || { echo "no wuk and wuk-sim in $top" >&2; exit 1; }
[[ ! -e $kit/libwuketc_gen.so ]] || { echo "a library beside wuk in the archive" >&2; exit 1; }

WUK_SIM=$kit/wuk-sim start_sim "$work/sim.log"
cp "$kit/stand-in/libwuketc_gen.so" "$kit/"
out=$(cd "$kit" && env -u LD_LIBRARY_PATH ./wuk 2>"$work/verdict.txt")
[[ $(grep -c '^Read command ID: ' <<<"$out") -eq 9 ]] || { echo "not nine steps read: $out" >&2; exit 1; }
# The simulator never passes for the unit.
grep -q '^wuk: all 9 steps done, .*: this was wuk-sim, not a unit$' "$work/verdict.txt" ||
  { echo "the verdict does not say it was wuk-sim: $(cat "$work/verdict.txt")" >&2; exit 1; }

mv "$kit/libwuketc_gen.so" "$kit/libwuketc_gen_real.so"
cp "$kit/trace/libwuketc_gen.so" "$kit/"
out=$(cd "$kit" && env -u LD_LIBRARY_PATH WUKETC_TRACE_LOG="$work/site.log" ./wuk)
[[ $(grep -c '^Read command ID: ' <<<"$out") -eq 9 ]] || { echo "traced: not nine steps read: $out" >&2; exit 1; }
header=$(head -n 1 "$work/site.log")
sha=$(sha256sum "$kit/libwuketc_gen_real.so" | cut -d' ' -f1)
grep -q " real_sha256=$sha " <<<"$header" || { echo "the header names another library: $header" >&2; exit 1; }
echo "$top: runs, and traces, as unpacked"
