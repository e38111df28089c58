#!/usr/bin/env bash
# Makes the Windows kit's sample log, a build step of the Windows build
# (cmake/package.cmake): one real run of the build's wuk.exe through its
# tracing DLL, under Wine, against its own wuk-sim.exe with two faults (the
# unit answers 2455 with result 7, and never answers 1407), staged at
# C:\wuk of a Wine prefix of its own so that the log names Windows paths
# only.
#   sample-log.sh OUT WUK_EXE TRACE_DLL REAL_DLL SIM_EXE
# Writes OUT/site.log (the trace) and OUT/run.txt (wuk.exe's output). Runs
# in a network of its own, with the Wine server of its prefix (OUT.wine,
# kept for the next time) in it.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${WUK_SAMPLE_NETWORK:-} != 1 ]]; then
  # A network of its own even inside another's: its Wine server is its own.
  export WUK_SAMPLE_NETWORK=1
  exec env -u WUK_STAY_IN_NETWORK "$repository/tools/own-network.sh" "$0" "$@"
fi
[[ $# -eq 5 ]] || { echo "usage: $0 OUT WUK_EXE TRACE_DLL REAL_DLL SIM_EXE" >&2; exit 1; }
out=$1
wuk_exe=$2
trace_dll=$3
real_dll=$4
sim_exe=$5
wine_run=$repository/cmake/wine-run.sh
mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix=$out.wine
stage=$prefix/drive_c/wuk
ports=$prefix/drive_c/sample-ports.txt
# How long wuk-sim.exe is given to listen, in tenths of a second.
ready_wait=300

# The faults, as the guide's section on the sample describes them.
faults=(--result 2455=7 --silent 1407)

work=$(mktemp -d)
sim=
stop_sim() {
  [[ -n $sim ]] || return 0
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim=
}
trap 'stop_sim; "$wine_run" "$prefix" --stop; rm -rf "$work" "$stage" "$ports"' EXIT
"$wine_run" "$prefix" --stop
"$wine_run" "$prefix" --start

rm -rf "$stage" "$ports" && mkdir -p "$stage"
cp "$wuk_exe" "$stage/wuk.exe"
cp "$trace_dll" "$stage/wuketc_gen.dll"
cp "$real_dll" "$stage/wuketc_gen_real.dll"

"$wine_run" "$prefix" "$sim_exe" --ports-file 'C:\sample-ports.txt' "${faults[@]}" \
  </dev/null >"$work/sim.log" 2>&1 &
sim=$!
waited=0
while [[ ! -s $ports ]] && ((waited++ < ready_wait)) && kill -0 "$sim" 2>/dev/null; do
  sleep 0.1
done
if [[ ! -s $ports ]]; then
  echo "sample-log: wuk-sim.exe did not listen:" >&2
  cat "$work/sim.log" >&2
  exit 1
fi

status=0
(cd "$stage" && env -u WUKETC_REAL WUKETC_TRACE_LOG='C:\wuk\site.log' \
   "$wine_run" "$prefix" 'C:\wuk\wuk.exe' </dev/null >"$work/run.txt" 2>"$work/window.txt") || status=$?
stop_sim
if [[ $status -ne 0 || ! -s $stage/site.log ]]; then
  echo "sample-log: the traced run failed (exit status $status):" >&2
  cat "$work/window.txt" "$work/run.txt" >&2
  exit 1
fi
cp "$stage/site.log" "$work/run.txt" "$out/"
echo "sample-log: $out/site.log and $out/run.txt"
