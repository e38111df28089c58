#!/usr/bin/env bash
# The Windows phase, whole by itself:
#  1. cross-builds for 32-bit Windows the program, the simulator, the three
#     libraries, the kit with its sample log (traced under Wine by the
#     build) and the unit tests in build-win (cdecl), and all but the
#     tests once more with the stdcall calling convention in
#     build-win-stdcall, and builds the native simulator and end-to-end
#     suite in build/ (what it lacks of them), the three side by side;
#  2. then runs two lanes side by side (one after the other where no
#     private network is allowed), one for each build, each in a network of
#     its own with a Wine prefix of its own (the build's wine/):
#     cdecl: the unit tests and the package's checks under Wine; the
#       native end-to-end suite against wuk.exe with the native wuk-sim; the
#       trace and replay round trip (build/tests/trace_round_trip_tests) through that build's
#       DLLs; the tracing DLL's log written by runs one after another and
#       named outside the code page (build/tests/trace_replay_tests, with
#       the test driver under Wine); the site guide followed with its zip
#       (tests/site_steps.sh); and, once its zip is made, beside it in a
#       network and Wine prefix of their own, the kit's scripts beyond the
#       guide (tests/site_scripts.sh) and the Enter wait on a terminal
#       (tests/enter_wait.sh);
#     stdcall: the package's checks (import and export names, version
#       resources, the zip with its sample log); the end-to-end suite
#       against wuk.exe with wuk-sim.exe under Wine too (WUK_SIM_COMMAND),
#       the simulator's own tests with it (label simulator); the round trip;
#       the site guide with its zip.
#     Each wuk.exe meets the native simulator and wuk-sim.exe in one lane
#     or the other; each zip's wuk.exe is also shown the other
#     convention's library.
#   tools/test-windows.sh [REPOSITORY]    (default: the repository holding this script)
# Installs nothing. Needs, from Debian with the i386 architecture added:
# cmake, make, g++, googletest, g++-mingw-w64-i686, wine, wine32, llvm, iproute2
# (tools/install-deps.sh windows).
#
# The suites use the unit's fixed ports, so each lane runs in a network of
# its own (tools/own-network.sh). A Windows program's sockets live in the
# network of its Wine server, so that server starts inside too, for the
# lane's prefix, found by every Wine command of the lane through one TMPDIR
# (which cmake/wine-run.sh sets for the prefix).
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=$root/build-win
stdcall_build=$root/build-win-stdcall
wine_run=$root/cmake/wine-run.sh
jobs=$(nproc)

# Headless: no window may open, nothing may wait for one.
unset DISPLAY WAYLAND_DISPLAY

# The native tests of label $1 that are labelled under_wine too (and not
# $2, if given), against the Windows programs in the commands that the
# environment names. They run one at a time in the lane's network, where
# its Wine server is.
run_against_windows() {
  WUK_STAY_IN_NETWORK=1 ctest --test-dir "$root/build" --output-on-failure -L "$1" -L under_wine \
    ${2:+-LE "$2"}
}

# wuk.exe of build $1 beside its tracing DLL, with its stand-in as the real
# library beside that; and beside its replaying DLL.
run_round_trip() {
  local stage=$1/round-trip
  echo "== trace and replay under Wine: wuk.exe through both DLLs of $(basename "$1") against wuk-sim"
  rm -rf "$stage" && mkdir -p "$stage/trace" "$stage/replay"
  cp "$1/src/wuk.exe" "$1/trace/wuketc_gen.dll" "$stage/trace/"
  cp "$1/src/wuketc_gen.dll" "$stage/trace/wuketc_gen_real.dll"
  cp "$1/src/wuk.exe" "$1/replay/wuketc_gen.dll" "$stage/replay/"
  WUK_TRACE_COMMAND="$wine_run $prefix $stage/trace/wuk.exe" \
    WUK_REPLAY_COMMAND="$wine_run $prefix $stage/replay/wuk.exe" \
    run_against_windows round_trip
}

# The site guide followed as written, in cmd under Wine, from the zip of
# build $1 as cpack made it (by its Package tests): against wuk-sim,
# tracing, replaying; its wuk.exe also shown build $2's library.
site_steps() {
  local package version
  package=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$1/CPackConfig.cmake")
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$1/CPackConfig.cmake")
  echo "== the site guide's steps under Wine: $package.zip"
  WUK_SIM=$root/build/sim/wuk-sim WUK_LOG=$root/build/wuk_log/wuk-log WUK_WINE_RUN=$wine_run \
    "$root/tests/site_steps.sh" \
    "$1/package/$package.zip" "$version" "$prefix" "$2/src/wuketc_gen.dll"
}

cdecl_lane() {
  # Listing the tests runs the test programs under Wine: here, where the
  # prefix is made and its server started. The stdcall build builds no test
  # program, so build-win's list is the one to check (the same CMake lists
  # make both).
  "$root/tools/check-labels.sh" "$build"
  echo "== unit tests and package checks under Wine (build-win)"
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -L 'unit|package'

  # The zip is made: the kit lane starts beside this one, in a network and
  # Wine prefix of its own, where that is allowed; else after it.
  local kit=
  if [[ $WUK_OWN_NETWORK == 1 ]]; then
    env -u WUK_OWN_NETWORK WUK_WINDOWS_LANE=kit "$0" "$root" &
    kit=$!
  fi

  echo "== end-to-end under Wine: wuk.exe (cdecl) against wuk-sim"
  WUK_COMMAND="$wine_run $prefix $build/src/wuk.exe" run_against_windows e2e simulator

  run_round_trip "$build"

  # The tracing DLL's log under Wine: four runs of the test driver one after
  # another into one log, logs named outside the code page, traced and
  # replayed, and NUL. The vendor's double sits beside the tracing DLL as
  # its real library.
  echo "== the tracing DLL's log under Wine: runs one after another, names outside the code page"
  local stage=$build/log-stage
  rm -rf "$stage" && mkdir -p "$stage/trace" "$stage/replay"
  cp "$build/tests/link_driver.exe" "$build/trace/wuketc_gen.dll" "$stage/trace/"
  cp "$build/tests/vendor/wuketc_gen.dll" "$stage/trace/wuketc_gen_real.dll"
  cp "$build/tests/link_driver.exe" "$build/replay/wuketc_gen.dll" "$stage/replay/"
  WUK_TRACE_DRIVER_COMMAND="$wine_run $prefix $stage/trace/link_driver.exe wuketc_gen.dll" \
    WUK_REPLAY_DRIVER_COMMAND="$wine_run $prefix $stage/replay/link_driver.exe wuketc_gen.dll" \
    run_against_windows trace

  site_steps "$build" "$stdcall_build"
  [[ -n $kit ]] || env -u WUK_OWN_NETWORK WUK_WINDOWS_LANE=kit "$0" "$root"
  [[ -z $kit ]] || wait "$kit"
}

# The kit's scripts beyond the guide's blocks with build-win's zip, and the
# Enter wait on a terminal (which plays the list with the vendor's double,
# no unit), side by side.
kit_lane() {
  local package version enter_wait
  package=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  echo "== the Enter wait under Wine: wuk.exe on a terminal of its own"
  WUK_WINE_RUN=$wine_run "$root/tests/enter_wait.sh" "$build/src/wuk.exe" \
    "$build/tests/vendor/wuketc_gen.dll" "$prefix" &
  enter_wait=$!
  echo "== the kit's scripts under Wine: $package.zip"
  WUK_SIM=$root/build/sim/wuk-sim WUK_WINE_RUN=$wine_run "$root/tests/site_scripts.sh" \
    "$build/package/$package.zip" "$version" "$prefix"
  wait "$enter_wait"
}

stdcall_lane() {
  echo "== package checks (build-win-stdcall)"
  ctest --test-dir "$stdcall_build" --output-on-failure -L package

  echo "== end-to-end under Wine: wuk.exe (stdcall) against wuk-sim.exe"
  WUK_COMMAND="$wine_run $prefix $stdcall_build/src/wuk.exe" \
    WUK_SIM_COMMAND="$wine_run $prefix $stdcall_build/sim/wuk-sim.exe" run_against_windows e2e

  run_round_trip "$stdcall_build"
  site_steps "$stdcall_build" "$build"
}

# A lane, in the network it made for itself: its Wine server starts there,
# outside the tests' captured output, and stops however the lane ends.
if [[ -n ${WUK_WINDOWS_LANE:-} ]]; then
  case $WUK_WINDOWS_LANE in
    cdecl) prefix=$build/wine ;;
    stdcall) prefix=$stdcall_build/wine ;;
    kit) prefix=$build/wine-kit ;;
  esac
  if [[ -z ${WUK_OWN_NETWORK:-} ]]; then
    # A server of this prefix still running from a run by hand or an
    # earlier phase would keep its own network; it goes first.
    "$wine_run" "$prefix" --stop
    exec "$root/tools/own-network.sh" "$0" "$root"
  fi
  trap '"$wine_run" "$prefix" --stop' EXIT
  "$wine_run" "$prefix" --start
  "${WUK_WINDOWS_LANE}_lane"
  exit
fi

cdecl_build() {
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DWUK_WERROR=ON >/dev/null
  cmake --build "$build" -j"$jobs"
}

stdcall_build() {
  cmake -S "$root" -B "$stdcall_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DWUK_WERROR=ON -DWUKETC_CALLING_CONVENTION=stdcall >/dev/null
  cmake --build "$stdcall_build" -j"$jobs" --target wuk wuk-sim wuketc_gen_trace \
    wuketc_gen_replay package_texts package_binaries wuketc_lua
}

# The native simulator and suites that the lanes run against the Windows
# programs, and the wuk-log that the guide's wuk-log.exe is held to. (Each
# Windows build traces its kit's sample log against its own wuk-sim.exe, a
# step of its build.)
native_build() {
  # A build/ configured already (tools/test-all.sh's, which may be running
  # its tests) keeps its configuration.
  [[ -f $root/build/CMakeCache.txt ]] || cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j"$jobs" --target wuk-sim wuk-log e2e_tests trace_round_trip_tests trace_replay_tests
  # Each program's tests found once, before both lanes list them.
  ctest --test-dir "$root/build" -N >/dev/null
}

# Where no private network is allowed, the lanes share the machine's: one
# after the other.
one_after_other=()
"$root/tools/own-network.sh" --check || one_after_other=(cdecl)
source "$root/tools/phases.sh"
phase cdecl-build -- cdecl_build
phase stdcall-build -- stdcall_build
phase native-build -- native_build
phase cdecl cdecl-build stdcall-build native-build -- env WUK_WINDOWS_LANE=cdecl "$0" "$root"
phase stdcall cdecl-build stdcall-build native-build "${one_after_other[@]}" -- \
  env WUK_WINDOWS_LANE=stdcall "$0" "$root"
phases_run
