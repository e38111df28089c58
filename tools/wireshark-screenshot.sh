#!/usr/bin/env bash
# Makes docs/wireshark.png: Wireshark's own window, under Xvfb, showing the
# Windows kit's sample log (examples\site.log: wuk.exe traced under Wine
# against wuk-sim answering the DSRC configuration with result 7 and never
# answering the uplink parameters; Windows paths only), opened as a user
# opens it, with the generated plugin, the unit's failed answer selected.
#   tools/wireshark-screenshot.sh [OUTPUT]
# Needs build-win/examples/site.log, which the Windows build makes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/wireshark.png}")
log=$PWD/build-win/examples/site.log
[[ -s $log ]] || { echo "$0: no $log: run tools/test-windows.sh first" >&2; exit 1; }
tools/install-deps.sh screenshot
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target wuketc_lua >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A home of its own: no first-start questions, no plugin installed twice;
# the window as large as the screen.
mkdir -p "$work/home/wireshark" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
printf '%s\n' "gui.geometry_main_x: 0" "gui.geometry_main_y: 0" "gui.geometry_main_width: 1600" \
  "gui.geometry_main_height: 1000" "gui.geometry_main_maximized: TRUE" \
  "gui.geometry_main_upper_pane: 420" > "$work/home/wireshark/recent"
# Packet 8 is the unit's answer to the DSRC configuration, with its result
# 7: an expert warning, as is the read of packet 16 that got nothing.
xvfb-run -a -s "-screen 0 1600x1000x24" sh -c '
  wireshark -X "lua_script:$1" -r "$2" -g 8 -o gui.packet_list_show_minimap:FALSE \
    -o "gui.column.format:\"No.\",\"%m\",\"Time\",\"%t\",\"Protocol\",\"%p\",\"Info\",\"%i\"" &
  pid=$!
  sleep 8
  # The call in the details pane, all its subtrees expanded (shift+Right):
  # every field of its message.
  window=$(xdotool search --sync --onlyvisible --class wireshark | tail -1)
  xdotool windowsize "$window" 1600 1000
  sleep 1
  # The last item of the details pane is the call; expanded whole, its
  # expert warning shows in colour.
  xdotool mousemove 150 700 click 1 key End shift+Right
  sleep 1
  import -window "$window" "$3"
  kill $pid
  wait $pid
' screenshot "$PWD/build/wireshark/wuketc.lua" "$log" "$out" 2>"$work/wireshark.err" || cat "$work/wireshark.err" >&2
[[ -s $out ]] || { echo "$0: no screenshot made" >&2; exit 1; }
echo "$out"
