#!/bin/sh
# Runs Windows programs under Wine, headless and quiet, in a prefix of their
# own:
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]   run PROGRAM, with its exit status
#   wine-run.sh PREFIX --start                 make the prefix, start Wine's server
#                                              and helpers, persistent until --stop
#   wine-run.sh PREFIX --stop                  stop them
# The toolchain file names this script as the emulator through which CTest
# runs the test programs.
#
# Wine's helper processes keep the stderr of the call that started them: a
# test runner that captures a test's output would wait for them, or forever
# if they first start inside a test. So they start here, with their output on
# /dev/null: up front with --start, or else at the first run, and then only
# for a minute after the last program ends.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENT...] | PREFIX --start | PREFIX --stop" >&2
    exit 1
fi
prefix=$1
shift

mkdir -p "$prefix" || exit 1
WINEPREFIX=$(cd "$prefix" && pwd) || exit 1
export WINEPREFIX
export WINEARCH=win32
# Wine's server keeps its socket under TMPDIR: every command of one prefix
# must look in the same place, and none may leave a folder in /tmp.
TMPDIR=$WINEPREFIX-tmp
mkdir -p "$TMPDIR" || exit 1
export TMPDIR
# Wine's own diagnostics off; a crash ends the program at once instead of
# starting the debugger; no desktop menu entries outside the prefix; no
# attempt to fetch the .NET or HTML runtimes, which console programs never use.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=;mshtml="
# No display: nothing may open a window. (A null graphics driver is no
# substitute: a crash dialog would then wait unseen for ever.)
unset DISPLAY WAYLAND_DISPLAY

# Starts the server for this prefix unless it runs, and then the helpers,
# persistent for $1 (-p: until stopped, -pN: N seconds after the last
# program). `wineserver -p` exits 2 when a server for the prefix runs already.
# The lock on descriptor 9, if any, stays out of the long-lived processes.
start() {
    wineserver "$1" >/dev/null 2>&1 </dev/null 9<&-
    case $? in
    0) wineboot -i >/dev/null 2>&1 </dev/null 9<&- ;;
    2) ;;
    *) echo "$0: cannot start wineserver for $WINEPREFIX" >&2; return 1 ;;
    esac
}

case $1 in
--start)
    start -p
    ;;
--stop)
    # Exit status 1 only says that no server was running.
    wineserver -k >/dev/null 2>&1 </dev/null
    wineserver -w >/dev/null 2>&1 </dev/null
    exit 0
    ;;
*)
    # Parallel runs must not both make the prefix.
    { flock 9 && start -p60; } 9<"$WINEPREFIX" || exit 1
    exec wine "$@"
    ;;
esac
