#!/usr/bin/env bash
# The Windows phase: cross-builds the program, the library and the unit tests
# for 32-bit Windows in build-win, runs the tests under Wine, then runs the
# native end-to-end suite (build/tests/e2e_tests, from the native build)
# against wuk.exe under Wine and wuk-sim running natively.
#   tools/test-windows.sh [REPOSITORY]    (default: the repository holding this script)
# Installs nothing. Needs, from Debian with the i386 architecture added:
# cmake, make, googletest, g++-mingw-w64-i686, wine, wine32, llvm (tools/install-deps.sh windows).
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
