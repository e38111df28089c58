#!/usr/bin/env bash
# Makes the Windows kit's sample log: one real run of wuk.exe through the
# tracing DLL, under Wine, against wuk-sim with two faults (the unit
# answers 2455 with result 7, and never answers 1407), staged at C:\wuk of
# a Wine prefix of its own so that the log names Windows paths only.
#   sample-log.sh OUT WUK_EXE TRACE_DLL REAL_DLL
# Writes OUT/site.log (the trace) and OUT/run.txt (wuk.exe's output), with
# CR LF. Needs WUK_SIM (a native wuk-sim) and WUK_WINE_RUN
# (cmake/wine-run.sh). Runs in a network of its own, with a Wine server of
# its own in it (prefix OUT.wine, kept for the next time).
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${WUK_SAMPLE_NETWORK:-} != 1 ]]; then
  # A network of its own even inside another's: its Wine server is its own.
  export WUK_SAMPLE_NETWORK=1
  exec env -u WUK_STAY_IN_NETWORK "$repository/tools/own-network.sh" "$0" "$@"
fi
[[ $# -eq 4 ]] || { echo "usage: $0 OUT WUK_EXE TRACE_DLL REAL_DLL" >&2; exit 1; }
out=$1
wuk_exe=$2
trace_dll=$3
real_dll=$4
wine_run=$WUK_WINE_RUN
mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix=$out.wine
stage=$prefix/drive_c/wuk

# The faults, as the guide's section on the sample describes them.
faults=(--result 2455=7 --silent 1407)

source "$repository/tools/sim.sh"
work=$(mktemp -d)
trap 'stop_sim; "$wine_run" "$prefix" --stop; rm -rf "$work" "$stage"' EXIT
"$wine_run" "$prefix" --stop
"$wine_run" "$prefix" --start

rm -rf "$stage" && mkdir -p "$stage"
cp "$wuk_exe" "$stage/wuk.exe"
cp "$trace_dll" "$stage/wuketc_gen.dll"
cp "$real_dll" "$stage/wuketc_gen_real.dll"

start_sim "$work/sim.log" "${faults[@]}"
status=0
(cd "$stage" && env -u WUKETC_REAL WUKETC_TRACE_LOG='C:\wuk\site.log' \
   "$wine_run" "$prefix" 'C:\wuk\wuk.exe' >"$work/run.txt" 2>"$work/window.txt") || status=$?
stop_sim
if [[ $status -ne 0 || ! -s $stage/site.log ]]; then
  echo "sample-log: the traced run failed (exit status $status):" >&2
  cat "$work/window.txt" "$work/run.txt" >&2
  exit 1
fi
for file in site.log:"$stage/site.log" run.txt:"$work/run.txt"; do
  cmake -DIN="${file#*:}" -DOUT="$out/${file%%:*}" -DEOL=CRLF -P "$repository/cmake/text-file.cmake"
done
echo "sample-log: $out/site.log and $out/run.txt"
