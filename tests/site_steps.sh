#!/usr/bin/env bash
# Follows the site guide with a Windows package, as a person on site would,
# under Wine: unpacks the zip into an empty folder moved to C:\wuk and runs
# the guide's own command lines there, in cmd, each block of them as one
# batch. The stand-in library plays the vendor's, on a drive E: of its own,
# and wuk-sim the unit.
#   site_steps.sh ZIP GUIDE VERSION WINE_PREFIX [OTHER_DLL]
# OTHER_DLL: a stand-in library of the other calling convention, which this
# package's wuk.exe must refuse to start with. Needs WUK_SIM (the simulator)
# and WUK_WINE_RUN (cmake/wine-run.sh), and tshark; the Wine server of WINE_PREFIX must
# share this network, which must be a private one (tools/test-windows.sh).
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
guide=$2
version=$3
prefix=$(cd "$4" && pwd)
other_dll=${5:-}
wine_run=$WUK_WINE_RUN
top=$(basename "$zip" .zip)
drive_c=$prefix/drive_c
site=$drive_c/wuk
usb=$prefix/dosdevices/e:

source "$repository/tools/sim.sh"
work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work" "$site"; rm -f "$usb"' EXIT
failures=0
fail() { echo "site steps, $top: $*" >&2; failures=$((failures + 1)); }

# Blocks of the guide's command lines: each run of indented lines under a
# "## " heading is one block, its commands the lines after a "C:\...>"
# prompt. Written as blocks/<heading>.<n>.bat, with CR LF. Wine's fc only
# pretends to compare, so a comparison the guide makes with it is left to
# this script.
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
  /^## / { heading = substr($0, 4); gsub(/[^A-Za-z]+/, "_", heading); n = 0; in_block = 0; next }
  /^    / {
    if (!in_block) { in_block = 1; n++ }
    if (match($0, /^    C:\\[^>]*> /)) {
      command = substr($0, RLENGTH + 1)
      if (command !~ /^fc /) printf "%s\r\n", command > (dir "/" heading "." n ".bat")
    }
    next
  }
  { in_block = 0 }
' "$guide"

# run_block NAME: runs that block in cmd from C:\, its window into
# console.NAME.txt.
run_block() {
  local batch=$work/blocks/$1.bat
  [[ -f $batch ]] || { fail "the guide has no block $1"; return 1; }
  cp "$batch" "$drive_c/steps.bat"
  (cd "$drive_c" && env -u WUKETC_TRACE_LOG -u WUKETC_REPLAY -u WUKETC_REAL \
     "$wine_run" "$prefix" cmd /c 'C:\steps.bat') 2>&1 | tr -d '\r' >"$work/console.$1.txt" || true
  rm -f "$drive_c/steps.bat"
}

# unpack: the zip into an empty folder, its one folder moved to C:\wuk.
unpack() {
  rm -rf "$site" "$work/unpacked"
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  [[ $(ls "$work/unpacked") == "$top" ]] || fail "the zip holds $(ls "$work/unpacked"), not one folder $top"
  mv "$work/unpacked/$top" "$site"
}

# A file of the folder, without carriage returns.
text() { tr -d '\r' <"$site/$1"; }

# expect_nine_steps_read FILE: a good run's console output.
expect_nine_steps_read() {
  local out
  out=$(text "$1")
  [[ $(grep -c '^Read command ID: ' <<<"$out") -eq 9 ]] || fail "$1 does not read nine steps: $out"
  ! grep -q 'Error' <<<"$out" || fail "$1 shows an error: $out"
}

# The vendor's library, as the guide has it: on E:.
mkdir "$work/usb"
rm -f "$usb"
ln -s "$work/usb" "$usb"

unpack
cp "$site/stand-in/wuketc_gen.dll" "$work/usb/"

# The guide's table of export names: the row of this package names what its
# libraries export.
kind=${top#wuk-"$version"-}
row=$(grep -F "| \`wuk-<version>-$kind.zip\` |" "$guide" | head -n 1 | cut -d'|' -f2)
listed=$(grep -o '`[^`]*`' <<<"$row" | tr -d '`' | sort | tr '\n' ' ')
for dll in stand-in trace replay; do
  exported=$(i686-w64-mingw32-objdump -p "$site/$dll/wuketc_gen.dll" |
               sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
  [[ $exported == "$listed" ]] || fail "$dll\\wuketc_gen.dll exports [$exported]; the guide lists [$listed] for $kind"
done

echo "site steps, $top: against the unit"
start_sim "$work/sim.log"
run_block Running_against_the_unit.1
expect_nine_steps_read run.txt
grep -qx '0' "$work/console.Running_against_the_unit.1.txt" || fail "exit status not 0"

echo "site steps, $top: a step that reads nothing in time"
stop_sim
start_sim "$work/sim.log" --silent 2460
run_block Running_against_the_unit.1
[[ $(text run.txt) == *$'GET Time - 2460\nError at read!! 0x03 Handle it!!\n1\n'* ]] ||
  fail "a silent step: $(text run.txt)"
stop_sim

echo "site steps, $top: the library refuses to send a step"
start_sim "$work/sim.log" --drop-after 3
run_block Running_against_the_unit.1
[[ $(text run.txt) == *$'\nError in SET BST Configuration 4\n'* ]] ||
  fail "a refused step: $(text run.txt)"
stop_sim

echo "site steps, $top: a record the program does not know"
start_sim "$work/sim.log" --bad-frame 2772:unknown
run_block Running_against_the_unit.1
[[ $(text run.txt) == *$'\nRead command ID: 1Unhandled Control Message 1\n'* ]] ||
  fail "an unknown record: $(text run.txt)"
stop_sim

echo "site steps, $top: no unit listening"
run_block Running_against_the_unit.1
[[ $(text run.txt) == $'Initate the WuK\n Error!! 8 in etc_Init()' ]] || fail "no unit: $(text run.txt)"
grep -qx '1' "$work/console.Running_against_the_unit.1.txt" || fail "exit status not 1 without a unit"

if [[ -n $other_dll ]]; then
  # Windows refuses to load wuk.exe; Wine loads it with the missing function
  # bound to a stub that ends the program at its first call. Either way no
  # call reaches the library.
  echo "site steps, $top: a library of the other calling convention"
  cp "$other_dll" "$work/usb/wuketc_gen.dll"
  start_sim "$work/sim.log"
  run_block Running_against_the_unit.1
  [[ $(text run.txt) == "" || $(text run.txt) == "Initate the WuK" ]] ||
    fail "wuk.exe ran with the other convention's library: $(text run.txt)"
  grep -qx '0' "$work/console.Running_against_the_unit.1.txt" && fail "exit status 0 with the other convention's library"
  stop_sim
  cp "$site/stand-in/wuketc_gen.dll" "$work/usb/"
  run_block Running_against_the_unit.1   # back to the right library, no unit
fi

echo "site steps, $top: tracing"
start_sim "$work/sim.log"
run_block Tracing_a_run.1
stop_sim
expect_nine_steps_read run.txt
header=$(text site.log | head -n 1)
real_sha256=$(sha256sum "$site/wuketc_gen_real.dll" | cut -d' ' -f1)
for field in "real_sha256=$real_sha256" "real_version=$version.0" "real_size=$(stat -c %s "$site/wuketc_gen_real.dll")" \
             "program_version=$version.0" "tracer_version=$version"; do
  grep -q " $field " <<<"$header" || fail "the log's header lacks $field: $header"
done
grep -q ' os="Windows [0-9.]*' <<<"$header" || fail "the log's header names no Windows: $header"
grep -q ' real=C:\\wuk\\wuketc_gen_real.dll$' <<<"$header" || fail "the log's header names another real library: $header"
cp "$site/site.log" "$site/run.txt" "$work/"

run_block Tracing_a_run.2
cmp -s "$site/wuketc_gen.dll" "$work/usb/wuketc_gen.dll" && [[ ! -e $site/wuketc_gen_real.dll ]] ||
  fail "the vendor's library is not back in its place"

echo "site steps, $top: the log in Wireshark"
run_block Reading_the_log_in_Wireshark.1
plugin=$(echo "$drive_c"/users/*/AppData/Roaming/Wireshark/plugins/wuketc.lua)
if [[ ! -f $plugin ]]; then
  fail "the plugin is not in Wireshark's plugins folder: $(cat "$work/console.Reading_the_log_in_Wireshark.1.txt")"
else
  # tshark reads the log with the plugin as copied, one packet per call:
  # the header's run and nine steps of two calls each, after etc_Init.
  calls=$(HOME=$work XDG_CONFIG_HOME=$work tshark -X "lua_script:$plugin" -r "$work/site.log" \
            -T fields -e wuketc.seq 2>&1 | grep -c '^[0-9][0-9]*$' || true)
  [[ $calls -eq 19 ]] || fail "tshark reads $calls calls from the log with the zip's plugin, not 19"
fi
rm -rf "$drive_c"/users/*/AppData/Roaming/Wireshark

echo "site steps, $top: replaying at a desk"
unpack
cp "$work/site.log" "$work/run.txt" "$site/"
run_block Replaying_at_a_desk.1
# The one line that differs, as the guide says: the BeaconId, new each run.
beacon='s/^\(SET BST Configuration - 2457 with BeaconId\) [0-9]*/\1 N/'
diff <(sed "$beacon" "$site/run.txt") <(sed "$beacon" "$site/replay.txt") >/dev/null ||
  fail "the replay's output differs: $(diff "$site/run.txt" "$site/replay.txt")"
console=$work/console.Replaying_at_a_desk.1.txt
grep -q '^wuketc_gen replay: .*real_sha256='"$real_sha256" "$console" ||
  fail "the replay does not name what it replays: $(cat "$console")"

[[ $failures -eq 0 ]] || exit 1
echo "site steps, $top: passed"
