#!/usr/bin/env bash
# The Windows phase: cross-builds the program, the library and the unit tests
# for 32-bit Windows in build-win, runs the tests under Wine, then runs the
# native end-to-end suite (build/tests/e2e_tests, from the native build)
# against wuk.exe under Wine and wuk-sim running natively, and the trace and
# replay round trip (build/tests/trace_round_trip_tests) likewise.
#   tools/test-windows.sh [REPOSITORY]    (default: the repository holding this script)
# Installs nothing. Needs, from Debian with the i386 architecture added:
# cmake, make, googletest, g++-mingw-w64-i686, wine, wine32 (tools/install-deps.sh windows).
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=$root/build-win
prefix=$build/wine
wine_run=$root/cmake/wine-run.sh
jobs=$(nproc)

# Headless: no window may open, nothing may wait for one.
unset DISPLAY WAYLAND_DISPLAY

echo "== Windows (i686) build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DWUK_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

echo "== unit tests under Wine"
# Wine's server and helpers start here, outside the tests' captured output,
# and stop however the tests end.
trap '"$wine_run" "$prefix" --stop' EXIT
"$wine_run" "$prefix" --start
ctest --test-dir "$build" --output-on-failure -j"$jobs"

echo "== end-to-end under Wine: wuk.exe against wuk-sim"
e2e=$root/build/tests/e2e_tests
if [[ ! -x $e2e ]]; then
  echo "no native build with $e2e: run tools/test-all.sh" >&2
  exit 1
fi
# The preloading test is about the Linux loader; everything else runs as is.
WUK_COMMAND="$wine_run $prefix $build/src/wuk.exe" \
  "$e2e" --gtest_filter=-End_To_End.AnotherLibraryTakesTheStandInsPlace

echo "== trace and replay under Wine: wuk.exe through both DLLs against wuk-sim"
# wuk.exe beside the tracing DLL, with the stand-in as the real library
# beside that; and beside the replaying DLL.
stage=$build/round-trip
rm -rf "$stage" && mkdir -p "$stage/trace" "$stage/replay"
cp "$build/src/wuk.exe" "$build/trace/wuketc_gen.dll" "$stage/trace/"
cp "$build/src/wuketc_gen.dll" "$stage/trace/wuketc_gen_real.dll"
cp "$build/src/wuk.exe" "$build/replay/wuketc_gen.dll" "$stage/replay/"
WUK_TRACE_COMMAND="$wine_run $prefix $stage/trace/wuk.exe" \
  WUK_REPLAY_COMMAND="$wine_run $prefix $stage/replay/wuk.exe" \
  "$root/build/tests/trace_round_trip_tests" --gtest_filter='Faults/Round_Trip.*'
