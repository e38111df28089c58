# shellcheck shell=bash disable=SC2154  # $build and $root are bench/run's
# Wine for bench/run (sourced): the cross-built Windows programs, and a Wine
# of the benchmark's own (private prefix, its own wineserver) that is started
# once up front, so that each timed run is a warm start, and stopped at the
# end. Needs $root and $build set.

WIN_CXX=i686-w64-mingw32-g++-posix
# The flags of the native Release build, for the same programs.
WIN_CXX_FLAGS=(-std=c++17 -O3 -DNDEBUG -Wall -Wextra -Wpedantic -static)
wine_started=

# Why the Wine rows cannot be measured, or nothing when they can.
wine_missing() {
    local tool
    for tool in wine wineserver wineboot "$WIN_CXX"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed"; return; }
    done
}

# cross_build OUTPUT SOURCE [LIBRARY...]: one Windows console program from
# one source, linked to the DLLs named.
cross_build() {
    local output=$1
    shift
    "$WIN_CXX" "${WIN_CXX_FLAGS[@]}" -I"$root/src" -I"$root/wuketc_gen" "$@" -o "$output"
}

start_wine() {
    export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
    # Headless: nothing may open a window or wait for one.
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1 </dev/null || true
    wine_started=yes
    wineboot -i >/dev/null 2>&1 </dev/null
}

stop_wine() {
    [[ -n $wine_started ]] || return 0
    wineserver -k >/dev/null 2>&1 </dev/null || true
    wineserver -w >/dev/null 2>&1 </dev/null || true
    wine_started=
}
