#!/usr/bin/env bash
# Makes docs/wireshark.png: Wireshark's own window, under Xvfb, showing the
# log of a traced run (the tracing library with the stand-in as the real
# library, against wuk-sim answering the DSRC configuration with result 7),
# opened as a user opens it, with the generated plugin.
#   tools/wireshark-screenshot.sh [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/wireshark.png}")
if [[ -z ${WUK_OWN_NETWORK:-} ]]; then
  tools/install-deps.sh screenshot
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target wuk wuk-sim wuketc_gen_trace wuketc_lua >/dev/null
  exec tools/own-network.sh tools/wireshark-screenshot.sh "$out"
fi

work=$(mktemp -d)
ws_pid=
cleanup() {
  [[ -n $ws_pid ]] && kill "$ws_pid" 2>/dev/null && wait "$ws_pid" 2>/dev/null
  stop_sim
  rm -rf "$work"
}
source tools/sim.sh
trap cleanup EXIT

start_sim "$work/sim.log" --result 2455=7
WUKETC_TRACE_LOG=$work/wuketc_trace.log WUKETC_REAL=$PWD/build/wuketc_gen/libwuketc_gen.so \
  LD_LIBRARY_PATH=build/trace build/src/wuk >/dev/null
stop_sim

# A home of its own: no first-start questions, no plugin installed twice;
# the window as large as the screen.
mkdir -p "$work/home/wireshark" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
printf '%s\n' "gui.geometry_main_x: 0" "gui.geometry_main_y: 0" "gui.geometry_main_width: 1280" \
  "gui.geometry_main_height: 860" "gui.geometry_main_maximized: TRUE" \
  "gui.geometry_main_upper_pane: 330" > "$work/home/wireshark/recent"
# Packet 9 is the BST configuration, after the DSRC configuration's answer
# with the unit's result 7.
xvfb-run -a -s "-screen 0 1280x860x24" sh -c '
  wireshark -X "lua_script:$1" -r "$2" -g 9 -o gui.packet_list_show_minimap:FALSE \
    -o "gui.column.format:\"No.\",\"%m\",\"Time\",\"%t\",\"Protocol\",\"%p\",\"Info\",\"%i\"" &
  pid=$!
  sleep 8
  # The call in the details pane, all its subtrees expanded (shift+Right):
  # every field of its message.
  window=$(xdotool search --sync --onlyvisible --class wireshark | tail -1)
  xdotool mousemove 150 462 click 1 key shift+Right
  sleep 1
  import -window "$window" "$3"
  kill $pid
  wait $pid
' screenshot "$PWD/build/wireshark/wuketc.lua" "$work/wuketc_trace.log" "$out" 2>"$work/wireshark.err" || cat "$work/wireshark.err" >&2
[[ -s $out ]] || { echo "$0: no screenshot made" >&2; exit 1; }
echo "$out"
