#!/usr/bin/env bash
# The Windows phase, whole by itself:
#  1. cross-builds the program, the library and the unit tests for 32-bit
#     Windows in build-win, builds the native simulator and end-to-end
#     suite in build/ (what it lacks of them), and runs the Windows tests
#     under Wine, the packages' too (their sample log traced against that
#     simulator);
#  2. runs the native end-to-end suite against wuk.exe under Wine, with
#     wuk-sim running natively and then wuk-sim.exe under Wine too
#     (WUK_SIM_COMMAND), and the trace and replay round trip
#     (build/tests/trace_round_trip_tests) likewise, and the tracing DLL's
#     log written by runs one after another and named outside the code page
#     (build/tests/trace_replay_tests, with the test driver under Wine);
#  3. builds wuk.exe, wuk-sim.exe and the three libraries once more with the
#     stdcall calling convention in build-win-stdcall, checks their import
#     and export names and version resources, packs them (with their sample
#     log), and runs the end-to-end suite (against wuk-sim and that build's
#     wuk-sim.exe) and the round trip against that wuk.exe;
#  4. follows the site guide with each zip, as its reader would
#     (tests/site_steps.sh).
#   tools/test-windows.sh [REPOSITORY]    (default: the repository holding this script)
# Installs nothing. Needs, from Debian with the i386 architecture added:
# cmake, make, g++, googletest, g++-mingw-w64-i686, wine, wine32, llvm, iproute2
# (tools/install-deps.sh windows).
#
# The suite uses the unit's fixed ports, so the phase runs in a network of
# its own (tools/own-network.sh). A Windows program's sockets live in the
# network of its Wine server, so that server starts inside too, for this
# prefix, found by every Wine command of the phase through one TMPDIR (which
# cmake/wine-run.sh sets for the prefix).
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=$root/build-win
stdcall_build=$root/build-win-stdcall
prefix=$build/wine
wine_run=$root/cmake/wine-run.sh
jobs=$(nproc)

# Headless: no window may open, nothing may wait for one.
unset DISPLAY WAYLAND_DISPLAY

if [[ -z ${WUK_OWN_NETWORK:-} ]]; then
  # A server of this prefix still running from a run by hand or an earlier
  # phase would keep its own network; it goes first.
  "$wine_run" "$prefix" --stop
  exec "$root/tools/own-network.sh" "$0" "$root"
fi

echo "== Windows (i686) build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DWUK_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

# The native simulator and end-to-end suite: the Windows package's sample
# log is traced against this wuk-sim.
echo "== native simulator and end-to-end suite (build/)"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$jobs" --target wuk-sim e2e_tests trace_round_trip_tests trace_replay_tests

echo "== unit tests under Wine"
# Wine's server and helpers start here, outside the tests' captured output,
# and stop however the phase ends.
trap '"$wine_run" "$prefix" --stop' EXIT
"$wine_run" "$prefix" --start
# The stdcall build builds no test program, so build-win's list is the
# one to check (the same CMake lists make both).
"$root/tools/check-labels.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j"$jobs" -L 'unit|package'


# The native tests of label $1 that are labelled under_wine too, against the
# Windows programs in the commands that the environment names. They run one
# at a time in this phase's network, where the Wine server is.
run_against_windows() {
  WUK_STAY_IN_NETWORK=1 ctest --test-dir "$root/build" --output-on-failure -L "$1" -L under_wine
}
run_e2e() { WUK_COMMAND="$wine_run $prefix $1" run_against_windows e2e; }
# The same suite with the simulator of build $1 under Wine as well.
run_e2e_windows_sim() {
  WUK_SIM_COMMAND="$wine_run $prefix $1/sim/wuk-sim.exe" run_e2e "$1/src/wuk.exe"
}

echo "== end-to-end under Wine: wuk.exe (cdecl) against wuk-sim"
run_e2e "$build/src/wuk.exe"
echo "== end-to-end under Wine: wuk.exe (cdecl) against wuk-sim.exe"
run_e2e_windows_sim "$build"

# wuk.exe of build $1 beside its tracing DLL, with its stand-in as the real
# library beside that; and beside its replaying DLL.
run_round_trip() {
  local stage=$1/round-trip
  rm -rf "$stage" && mkdir -p "$stage/trace" "$stage/replay"
  cp "$1/src/wuk.exe" "$1/trace/wuketc_gen.dll" "$stage/trace/"
  cp "$1/src/wuketc_gen.dll" "$stage/trace/wuketc_gen_real.dll"
  cp "$1/src/wuk.exe" "$1/replay/wuketc_gen.dll" "$stage/replay/"
  WUK_TRACE_COMMAND="$wine_run $prefix $stage/trace/wuk.exe" \
    WUK_REPLAY_COMMAND="$wine_run $prefix $stage/replay/wuk.exe" \
    run_against_windows round_trip
}

echo "== trace and replay under Wine: wuk.exe through both DLLs against wuk-sim"
run_round_trip "$build"

# The tracing DLL's log under Wine: four runs of the test driver one after
# another into one log, logs named outside the code page, traced and
# replayed, and NUL. The vendor's double sits beside the tracing DLL as its
# real library.
stage=$build/log-stage
rm -rf "$stage" && mkdir -p "$stage/trace" "$stage/replay"
cp "$build/tests/link_driver.exe" "$build/trace/wuketc_gen.dll" "$stage/trace/"
cp "$build/tests/vendor/wuketc_gen.dll" "$stage/trace/wuketc_gen_real.dll"
cp "$build/tests/link_driver.exe" "$build/replay/wuketc_gen.dll" "$stage/replay/"
echo "== the tracing DLL's log under Wine: runs one after another, names outside the code page"
WUK_TRACE_DRIVER_COMMAND="$wine_run $prefix $stage/trace/link_driver.exe wuketc_gen.dll" \
  WUK_REPLAY_DRIVER_COMMAND="$wine_run $prefix $stage/replay/link_driver.exe wuketc_gen.dll" \
  run_against_windows trace

echo "== stdcall build of wuk.exe and the three libraries (build-win-stdcall)"
cmake -S "$root" -B "$stdcall_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DWUK_WERROR=ON -DWUKETC_CALLING_CONVENTION=stdcall >/dev/null
cmake --build "$stdcall_build" -j"$jobs" --target wuk wuk-sim wuketc_gen_trace \
  wuketc_gen_replay package_texts package_binaries wuketc_lua
ctest --test-dir "$stdcall_build" --output-on-failure -L package

echo "== end-to-end under Wine: wuk.exe (stdcall) against wuk-sim"
run_e2e "$stdcall_build/src/wuk.exe"
echo "== end-to-end under Wine: wuk.exe (stdcall) against wuk-sim.exe"
run_e2e_windows_sim "$stdcall_build"

echo "== trace and replay under Wine, stdcall: wuk.exe through both DLLs against wuk-sim"
run_round_trip "$stdcall_build"

# The site guide followed as written, in cmd under Wine, from each zip as
# cpack made it (by the Package tests above): against wuk-sim, tracing,
# replaying; each wuk.exe also shown the other convention's library.
package_of() { sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
version_of() { sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
site_steps() {
  WUK_SIM=$root/build/sim/wuk-sim WUK_WINE_RUN=$wine_run "$root/tests/site_steps.sh" \
    "$1/package/$(package_of "$1").zip" "$(version_of "$1")" "$prefix" "$2/src/wuketc_gen.dll"
}
echo "== the site guide's steps under Wine: the cdecl zip"
site_steps "$build" "$stdcall_build"
echo "== the site guide's steps under Wine: the stdcall zip"
site_steps "$stdcall_build" "$build"
