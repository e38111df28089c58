#!/usr/bin/env bash
# Follows the site guide with a Windows package, as a person on site would,
# under Wine: unpacks the zip into an empty folder moved to C:\wuk and runs
# the command lines of its SITE.txt there, in cmd, each block of them as one
# batch started from another drive (Z:). The stand-in library plays the
# vendor's, on a drive E: of its own, and wuk-sim the unit. The kit's
# scripts are also tried in every state of the folder they refuse, and the
# rehearsal on one PC against the zip's own wuk-sim.exe.
#   site_steps.sh ZIP VERSION WINE_PREFIX [OTHER_DLL]
# OTHER_DLL: a stand-in library of the other calling convention, which this
# package's wuk.exe must refuse to start with. Needs WUK_SIM (the simulator)
# and WUK_WINE_RUN (cmake/wine-run.sh), WUK_LOG (the native wuk-log, which
# wuk-log.exe must agree with), and tshark; the Wine server of WINE_PREFIX must
# share this network, which must be a private one (tools/test-windows.sh).
set -euo pipefail
other_dll=${4:-}
source "$(cd "$(dirname "$0")" && pwd)/site_common.sh"
# The second window: its block as typed, with the simulator's ports and
# process id written to files, in the background, stopped by that id as
# nothing here can press Ctrl+C in it.
second_ports=$drive_c/second-window-ports.txt
second_pid=$drive_c/second-window-pid.txt
second_window=
stop_second_window() {
  [[ -n ${second_window:-} ]] || return 0
  [[ ! -s $second_pid ]] || "$wine_run" "$prefix" taskkill /f /pid "$(tr -dc 0-9 <"$second_pid")" >/dev/null 2>&1 || true
  wait "$second_window" 2>/dev/null || true
  second_window=
  rm -f "$second_ports" "$second_pid"
}
on_exit=stop_second_window

unpack
make_vendor

# The guide's table of export names: the row of this package names what its
# libraries export.
row=$(text SITE.txt | grep -E " $top\.zip\$" | head -n 1 | sed -E "s/ +$top\.zip\$//; s/^ +//")
listed=$(sed 's/, /\n/g' <<<"$row" | sort | tr '\n' ' ')
for dll in rehearse trace replay; do
  exported=$(i686-w64-mingw32-objdump -p "$site/$dll/wuketc_gen.dll" |
               sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
  [[ $exported == "$listed" ]] || fail "$dll\\wuketc_gen.dll exports [$exported]; the guide lists [$listed] for $top"
done

echo "site steps, $top: against the unit"
start_sim "$work/sim.log"
run_block RUNNING_AGAINST_THE_UNIT.1
expect_nine_steps_read run.txt
grep -qx '0' "$work/console.RUNNING_AGAINST_THE_UNIT.1.txt" || fail "exit status not 0"

echo "site steps, $top: a step that reads nothing in time"
stop_sim
start_sim "$work/sim.log" --silent 2460
run_block RUNNING_AGAINST_THE_UNIT.1
[[ $(text run.txt) == *$'GET Time - 2460\nError at read!! 0x03 Handle it!!\n1\n'* ]] ||
  fail "a silent step: $(text run.txt)"
stop_sim

echo "site steps, $top: the library refuses to send a step"
start_sim "$work/sim.log" --drop-after 3
run_block RUNNING_AGAINST_THE_UNIT.1
[[ $(text run.txt) == *$'\nError in SET BST Configuration 4\n'* ]] ||
  fail "a refused step: $(text run.txt)"
stop_sim

echo "site steps, $top: a record the program does not know"
start_sim "$work/sim.log" --bad-frame 2772:unknown
run_block RUNNING_AGAINST_THE_UNIT.1
[[ $(text run.txt) == *$'\nRead command ID: 1Unhandled Control Message 1\n'* ]] ||
  fail "an unknown record: $(text run.txt)"
stop_sim

echo "site steps, $top: no unit listening"
run_block RUNNING_AGAINST_THE_UNIT.1
[[ $(text run.txt) == $'Initate the WuK\n Error!! 8 in etc_Init()' ]] || fail "no unit: $(text run.txt)"
grep -qx '1' "$work/console.RUNNING_AGAINST_THE_UNIT.1.txt" || fail "exit status not 1 without a unit"

if [[ -n $other_dll ]]; then
  # Windows refuses to load wuk.exe; Wine loads it with the missing function
  # bound to a stub that ends the program at its first call. Either way no
  # call reaches the library.
  echo "site steps, $top: a library of the other calling convention"
  cp "$other_dll" "$work/usb/wuketc_gen.dll"
  start_sim "$work/sim.log"
  run_block RUNNING_AGAINST_THE_UNIT.1
  [[ $(text run.txt) == "" || $(text run.txt) == "Initate the WuK" ]] ||
    fail "wuk.exe ran with the other convention's library: $(text run.txt)"
  grep -qx '0' "$work/console.RUNNING_AGAINST_THE_UNIT.1.txt" && fail "exit status 0 with the other convention's library"
  stop_sim
  make_vendor
  run_block RUNNING_AGAINST_THE_UNIT.1   # back to the right library, no unit
fi


echo "site steps, $top: the kit's scripts, and each of their refusals"
logs=$drive_c/logs
mkdir -p "$logs"
cp "$site/examples/site.log" "$logs/site.log"
# Not logs to replay: another text, a log cut short, a log where the
# replay writes.
cp "$site/NOTICE.txt" "$logs/notice.txt"
head -c 2000 "$site/examples/site.log" >"$logs/cut.log"
mkdir -p "$logs/named"
cp "$site/examples/site.log" "$logs/named/replay.txt"
# state before | command | status | line | state after
while IFS='|' read -r before command status line after; do
  [[ -n $before ]] || continue
  set_state $before
  rm -f "$logs/replay.txt"
  printf '@call %s\r\n@echo status=%%ERRORLEVEL%%\r\n' "$command" >"$work/script.bat"
  run_batch "$work/script.bat" script
  console=$(cat "$work/console.script.txt")
  got_status=$(sed -n 's/^status=//p' <<<"$console")
  # Not the script's: the replaying library's line and wuk.exe's own.
  said=$(grep -v '^status=' <<<"$console" | grep -Ev '^(wuketc_gen replay|wuk): ' || true)
  row="[$before] $command"
  [[ $got_status == "$status" ]] || fail "$row: exit status $got_status, not $status: $console"
  [[ $(wc -l <<<"$said") -eq 1 && $said == "$line"* ]] || fail "$row: said [$said], not one line [$line...]"
  [[ $(state) == "$after" ]] || fail "$row: left [$(state)], not [$after]"
  if [[ $line == "replay: replayed"* ]]; then
    grep -q '^SET DSRC Configuration - 2455$' <<<"$(tr -d '\r' <"$logs/replay.txt" 2>/dev/null)" ||
      fail "$row: no replay.txt beside the log"
  else
    [[ ! -e $logs/replay.txt ]] || fail "$row: writes $logs/replay.txt"
  fi
done <<'ROWS'
none none|C:\wuk\trace-on.cmd|1|trace-on: nothing changed: no wuketc_gen.dll beside wuk.exe|none none
vendor vendor|C:\wuk\trace-on.cmd|1|trace-on: nothing changed: wuketc_gen_real.dll is there already|vendor vendor
tracer none|C:\wuk\trace-on.cmd|1|trace-on: nothing changed: the wuketc_gen.dll beside wuk.exe is the tracing library|tracer none
replayer none|C:\wuk\trace-on.cmd|1|trace-on: nothing changed: the wuketc_gen.dll beside wuk.exe is the replaying library|replayer none
vendor none|C:\wuk\trace-on.cmd|0|trace-on: tracing is on|tracer vendor
vendor none|C:\wuk\trace-off.cmd|1|trace-off: nothing changed: no wuketc_gen_real.dll|vendor none
none vendor|C:\wuk\trace-off.cmd|1|trace-off: nothing changed: no wuketc_gen.dll|none vendor
vendor vendor|C:\wuk\trace-off.cmd|1|trace-off: nothing changed: the wuketc_gen.dll beside wuk.exe is not the tracing library|vendor vendor
tracer vendor|C:\wuk\trace-off.cmd|0|trace-off: tracing is off|vendor none
none none|C:\wuk\replay.cmd|1|replay: nothing done: name the log|none none
none none|C:\wuk\replay.cmd C:\nowhere\site.log|1|replay: nothing done: there is no log "C:\nowhere\site.log"|none none
none none|C:\wuk\replay.cmd C:\logs\notice.txt|1|replay: nothing replayed: wuk.exe did not play "C:\logs\notice.txt"|none none
none none|C:\wuk\replay.cmd C:\logs\cut.log|1|replay: nothing replayed: wuk.exe did not play "C:\logs\cut.log"|none none
none none|C:\wuk\replay.cmd C:\logs\named\replay.txt|1|replay: nothing done: the log "C:\logs\named\replay.txt" is named replay.txt|none none
tracer vendor|C:\wuk\replay.cmd C:\logs\site.log|1|replay: nothing changed: wuketc_gen_real.dll is beside wuk.exe|tracer vendor
vendor none|C:\wuk\replay.cmd C:\logs\site.log|1|replay: nothing changed: the wuketc_gen.dll beside wuk.exe is not the replaying library|vendor none
none none|C:\wuk\replay.cmd C:\logs\site.log|0|replay: replayed "C:\logs\site.log"|none none
replayer none|C:\wuk\replay.cmd C:\logs\site.log|0|replay: replayed "C:\logs\site.log"|replayer none
vendor none|C:\wuk\rehearse.cmd|1|rehearse: nothing changed: |vendor none
tracer vendor|C:\wuk\rehearse.cmd|1|rehearse: nothing changed: a wuketc_gen.dll lies beside wuk.exe|tracer vendor
none vendor|C:\wuk\rehearse.cmd --silent 2460|1|rehearse: nothing changed: wuketc_gen_real.dll is beside wuk.exe|none vendor
ROWS
cmp -s "$logs/named/replay.txt" "$site/examples/site.log" || fail "replay.cmd changed a log named replay.txt"
rm -rf "$logs"
set_state none none
cp "$vendor" "$site/wuketc_gen.dll"   # the vendor's, as set up

# header_names_the_vendor LOG [LIBRARY]: the first line of a traced run's
# log names LIBRARY (the vendor's) as its real library.
header_names_the_vendor() {
  local header real_sha256 real=${2:-$vendor}
  header=$(tr -d '\r' <"$1" | head -n 1)
  real_sha256=$(sha256sum "$real" | cut -d' ' -f1)
  for field in "real_sha256=$real_sha256" "real_version=$version.0" "real_size=$(stat -c %s "$real")" \
               "program_version=$version.0" "tracer_version=$version"; do
    grep -q " $field " <<<"$header" || fail "the log's header lacks $field: $header"
  done
  grep -q ' os="Windows [0-9.]*' <<<"$header" || fail "the log's header names no Windows: $header"
  # Quoted as the header's other texts, each backslash escaped.
  grep -q ' real="C:\\\\wuk\\\\wuketc_gen_real.dll"$' <<<"$header" || fail "the log's header names another real library: $header"
}

for block in 1 2; do
  echo "site steps, $top: tracing, $( ((block == 1)) && echo "with the scripts" || echo "by hand")"
  rm -f "$site/site.log"
  start_sim "$work/sim.log"
  run_block TRACING_A_RUN.$block
  stop_sim
  expect_nine_steps_read run.txt
  header_names_the_vendor "$site/site.log"
  [[ $(state) == "vendor none" ]] || fail "tracing block $block leaves [$(state)], not the vendor's library alone"
done
console=$(cat "$work/console.TRACING_A_RUN.1.txt")
grep -q '^trace-on: tracing is on' <<<"$console" && grep -q '^trace-off: tracing is off' <<<"$console" ||
  fail "the tracing scripts did not say what they did: $console"
cp "$site/site.log" "$site/run.txt" "$work/"
real_sha256=$(sha256sum "$vendor" | cut -d' ' -f1)

# plugin_reads LOG CALLS: tshark reads LOG with the plugin as copied, one
# packet per call.
plugin_reads() {
  local calls
  calls=$(HOME=$work XDG_CONFIG_HOME=$work tshark -X "lua_script:$plugin" -r "$1" \
            -T fields -e wuketc.seq 2>&1 | grep -c '^[0-9][0-9]*$' || true)
  [[ $calls -eq $2 ]] || fail "tshark reads $calls calls from $1 with the zip's plugin, not $2"
}
# plugin_count LOG FILTER: how many calls of LOG the filter picks.
plugin_count() {
  HOME=$work XDG_CONFIG_HOME=$work tshark -X "lua_script:$plugin" -r "$1" -Y "$2" \
    -T fields -e wuketc.seq 2>/dev/null | grep -c '^[0-9][0-9]*$' || true
}

echo "site steps, $top: the log in Wireshark"
run_block READING_THE_LOG_IN_WIRESHARK.1
plugin=$(echo "$drive_c"/users/*/AppData/Roaming/Wireshark/plugins/wuketc.lua)
if [[ ! -f $plugin ]]; then
  fail "the plugin is not in Wireshark's plugins folder: $(cat "$work/console.READING_THE_LOG_IN_WIRESHARK.1.txt")"
else
  # The header's run and nine steps of two calls each, after etc_Init.
  plugin_reads "$work/site.log" 19
  # The sample log's two faults: the unit's result 7 on 2455, and a read
  # that got nothing in time where 1407's answer was due.
  plugin_reads "$site/examples/site.log" 19
  for filter in 'wuketc.fn == 3 && wuketc.id == 2455 && wuketc.data == 07' \
                'wuketc.fn == 3 && wuketc.result == 3'; do
    [[ $(plugin_count "$site/examples/site.log" "$filter") -eq 1 ]] ||
      fail "the sample log has no one call of [$filter] in tshark"
  done
  # The zip's coloring rule, imported as the guide says (into the profile's
  # rules), colours the calls that decided the sample log's two failed
  # steps, and no other.
  mkdir -p "$work/coloured/wireshark"
  cp "$site/wireshark/wuketc.colorfilters" "$work/coloured/wireshark/colorfilters"
  coloured=$(HOME=$work/coloured XDG_CONFIG_HOME=$work/coloured tshark -X "lua_script:$plugin"                -r "$site/examples/site.log" --color -T fields -e frame.coloring_rule.name 2>/dev/null |
             grep -c . || true)
  [[ $coloured -eq 2 ]] || fail "the zip's coloring rule colours $coloured calls of the sample log, not 2"
fi
cp "$plugin" "$work/wuketc.lua" 2>/dev/null || true
plugin=$work/wuketc.lua
rm -rf "$drive_c"/users/*/AppData/Roaming/Wireshark

# same_run RUN REPLAY: the replay's output is the run's but for the
# BeaconId, which is new each run, as the guide says.
same_run() {
  local beacon='s/^\(SET BST Configuration - 2457 with BeaconId\) [0-9]*/\1 N/'
  diff <(tr -d '\r' <"$1" | sed "$beacon") <(tr -d '\r' <"$2" | sed "$beacon") >/dev/null ||
    fail "the replay's output differs: $(diff "$1" "$2")"
}
for block in 1 2; do
  echo "site steps, $top: replaying at a desk, $( ((block == 1)) && echo "with replay.cmd" || echo "by hand")"
  unpack
  cp "$work/site.log" "$work/run.txt" "$site/"
  run_block REPLAYING_AT_A_DESK.$block
  same_run "$site/run.txt" "$site/replay.txt"
  console=$work/console.REPLAYING_AT_A_DESK.$block.txt
  grep -q '^wuketc_gen replay: .*real_sha256='"$real_sha256" "$console" ||
    fail "the replay does not name what it replays: $(cat "$console")"
  ! grep -q ', recorded ' "$console" || fail "the replay found the program sending other bytes: $(cat "$console")"
  [[ ! -e $site/wuketc_gen.dll ]] || fail "replaying block $block leaves a library beside wuk.exe"
done

echo "site steps, $top: rehearsing with the sample log"
run_block REHEARSING_WITH_THE_SAMPLE_LOG.1
same_run "$site/examples/run.txt" "$site/examples/replay.txt"
grep -q '^replay: replayed "C:\\wuk\\examples\\site.log"' "$work/console.REHEARSING_WITH_THE_SAMPLE_LOG.1.txt" ||
  fail "replay.cmd did not replay the sample: $(cat "$work/console.REHEARSING_WITH_THE_SAMPLE_LOG.1.txt")"

# Rehearsing on this PC, from the zip alone: its blocks found by what they
# run. rehearse_block PATTERN: the first block of the section with a command
# line matching PATTERN (grep -E), by name.
rehearse_block() {
  local file
  for file in $(cd "$work/blocks" && ls REHEARSING_ON_THIS_PC.*.bat | sort -t. -k2 -n); do
    grep -qE "$1" "$work/blocks/$file" && { basename "$file" .bat; return 0; }
  done
  fail "the rehearsing section has no block that runs [$1]"
  return 1
}

echo "site steps, $top: rehearsing with rehearse.cmd, each fault the guide shows"
unpack
before=$(folder_state)
rehearsals=0
for bat in "$work"/blocks/REHEARSING_ON_THIS_PC.*.bat; do
  block=$(basename "$bat" .bat)
  grep -q '^rehearse\.cmd\|^call rehearse\.cmd' "$bat" || continue
  rehearsals=$((rehearsals + 1))
  # The block after the commands: the verdict, as the guide wraps it.
  n=${block##*.}
  verdict=$(tr '\n' ' ' <"$work/blocks/REHEARSING_ON_THIS_PC.$((n + 1)).txt" | sed 's/ *$//')
  run_block "$block"
  console=$(cat "$work/console.$block.txt")
  shown=$(grep '^wuk: ' <<<"$console" || true)
  [[ $shown == "$verdict" ]] || fail "$block: the window shows [$shown], the guide [$verdict]"
  grep -q '^rehearse: rehearsed: wuk.exe exit status 0;' <<<"$console" ||
    fail "$block: rehearse.cmd did not say it rehearsed: $console"
  grep -q '^wuk-sim: listening on 127.0.0.1 ports ' <<<"$console" && grep -q '^tx 2772 version ' <<<"$console" ||
    fail "$block: the window shows no log of wuk-sim.exe: $console"
  if grep -q ' --' "$bat"; then
    grep -q '^inject: ' <<<"$console" || fail "$block: wuk-sim.exe's log shows no fault played: $console"
  fi
  [[ $(folder_state) == "$before" ]] || fail "$block: the folder is not as rehearse.cmd found it: $(diff <(echo "$before") <(folder_state))"
  [[ -z $(rehearsal_files) ]] || fail "$block: rehearse.cmd leaves $(rehearsal_files)"
done
[[ $rehearsals -eq 4 ]] || fail "the rehearsing section runs rehearse.cmd $rehearsals times, not 4"

echo "site steps, $top: rehearse.cmd with the vendor's library in place"
cp "$vendor" "$site/wuketc_gen.dll"
before=$(folder_state)
printf '@call C:\\wuk\\rehearse.cmd\r\n@echo status=%%ERRORLEVEL%%\r\n' >"$work/script.bat"
run_batch "$work/script.bat" script
console=$(cat "$work/console.script.txt")
[[ $console == $'rehearse: nothing changed: '*$'\nstatus=1' ]] || fail "rehearse.cmd beside the vendor's library: $console"
[[ $(folder_state) == "$before" ]] || fail "rehearse.cmd beside the vendor's library changed the folder"
[[ -z $(rehearsal_files) ]] || fail "rehearse.cmd beside the vendor's library leaves $(rehearsal_files)"
rm -f "$site/wuketc_gen.dll"


echo "site steps, $top: rehearsing by hand, wuk-sim.exe in a second window"
if stand_in=$(rehearse_block '^copy rehearse\\wuketc_gen\.dll ') &&
   sim_block=$(rehearse_block '^rehearse\\wuk-sim\.exe') &&
   debug_block=$(rehearse_block '^set WUKETC_DEBUG=1') &&
   trace_block=$(rehearse_block '^call trace-on\.cmd') &&
   replay_block=$(rehearse_block '^call replay\.cmd '); then
  run_block "$stand_in"
  cmp -s "$site/wuketc_gen.dll" "$site/rehearse/wuketc_gen.dll" || fail "$stand_in: no stand-in beside wuk.exe"
  rm -f "$second_ports" "$second_pid"
  awk '{ sub(/\r$/, "")
         if ($0 ~ /^rehearse\\wuk-sim\.exe/)
           $0 = $0 " --ports-file C:\\second-window-ports.txt --pid-file C:\\second-window-pid.txt"
         printf "%s\r\n", $0 }' "$work/blocks/$sim_block.bat" >"$work/second_window.bat"
  run_batch "$work/second_window.bat" second_window &
  second_window=$!
  for _ in $(seq 100); do [[ -s $second_ports ]] && break; sleep 0.1; done
  [[ -s $second_ports ]] || fail "$sim_block: wuk-sim.exe does not listen"

  run_block "$debug_block"
  console=$(cat "$work/console.$debug_block.txt")
  expect_nine_steps_read run.txt
  [[ $(grep -c '^wuketc_gen tx [0-9]* .*: \[57\] \[4b\]' <<<"$console") -eq 9 &&
     $(grep -c '^wuketc_gen rx [0-9]* .*: <57> <4b>' <<<"$console") -eq 9 ]] ||
    fail "$debug_block: the stand-in does not show nine frames each way: $console"
  grep -qx 'wuk: all 9 steps done, unit SIM[^ ]* (software [^ ]*) reported success: this was wuk-sim, not a unit' <<<"$console" ||
    fail "$debug_block: no good verdict of the simulator: $console"

  rm -f "$site/rehearsal.log"
  run_block "$trace_block"
  console=$(cat "$work/console.$trace_block.txt")
  grep -q '^trace-on: tracing is on' <<<"$console" && grep -q '^trace-off: tracing is off' <<<"$console" ||
    fail "$trace_block: the tracing scripts did not say what they did: $console"
  expect_nine_steps_read run.txt
  header_names_the_vendor "$site/rehearsal.log" "$site/rehearse/wuketc_gen.dll"
  [[ $(state) == "none none" ]] || fail "$trace_block leaves [$(state)] beside wuk.exe, not nothing"
  plugin_reads "$site/rehearsal.log" 19

  stop_second_window
  second=$(cat "$work/console.second_window.txt")
  [[ $(grep -c '^rx [0-9]' <<<"$second") -eq 18 ]] ||
    fail "$sim_block: the second window does not show the two runs' 18 requests: $second"

  run_block "$replay_block"
  same_run "$site/run.txt" "$site/replay.txt"
  [[ ! -e $site/wuketc_gen.dll ]] || fail "$replay_block leaves a library beside wuk.exe"

  # Comparing logs at the desk, the rehearsal's log as the good one: as
  # lastweek.log beside the sample as site.log, then by its own name, then
  # both in a folder for the table.
  echo "site steps, $top: comparing logs at the desk"
  cp "$site/rehearsal.log" "$site/lastweek.log"
  cp "$site/examples/site.log" "$site/site.log"
  desk=COMPARING_LOGS_AT_THE_DESK
  run_block $desk.1
  grep -qx 'the site differs' "$work/console.$desk.1.txt" ||
    fail "$desk.1: wuk-log diff did not exit 1: $(cat "$work/console.$desk.1.txt")"
  printf '@cd /d C:\\wuk\r\n@wuk-log.exe /? > usage.txt\r\n@echo usage=%%ERRORLEVEL%%\r\n@wuk-log.exe diff rehearsal.log examples\\site.log > diff.txt\r\n@echo status=%%ERRORLEVEL%%\r\n' \
    >"$work/script.bat"
  tr -d '\r' <"$work/blocks/$desk.2.bat" | grep -qx 'wuk-log diff rehearsal.log examples\\site.log' ||
    fail "$desk.2 is not the diff of the rehearsal and the sample: $(cat "$work/blocks/$desk.2.bat")"
  run_batch "$work/script.bat" script
  [[ $(cat "$work/console.script.txt") == $'usage=0\nstatus=1' ]] || fail "wuk-log.exe: $(cat "$work/console.script.txt")"
  [[ $(text usage.txt | head -1) == "usage: wuk-log diff "* ]] || fail "wuk-log.exe /?: $(text usage.txt)"
  [[ $(tr -cd '\r' <"$site/diff.txt" | wc -c) -eq $(wc -l <"$site/diff.txt") ]] || fail "wuk-log.exe diff: no CR LF"
  # Both tools alike after the two lines that name the files as given;
  # the native one exits 1 as well.
  native=$(cd "$site" && { "$WUK_LOG" diff rehearsal.log examples/site.log || true; } | tail -n +3)
  [[ $(text diff.txt | tail -n +3) == "$native" ]] ||
    fail "wuk-log.exe and wuk-log differ: $(diff <(text diff.txt) <(echo "$native"))"
  grep -q '^step 3 (2455 DSRC configuration)$' <<<"$native" && grep -q '^step 7 (1407 TRX uplink parameters)$' <<<"$native" ||
    fail "wuk-log does not name the sample's two failed steps: $native"
  mkdir -p "$drive_c/logs/week1"
  cp "$site/examples/site.log" "$drive_c/logs/SITE.LOG"
  cp "$site/rehearsal.log" "$drive_c/logs/week1/rehearsal.log"
  run_block $desk.3
  [[ $(text runs.csv | head -1) == start,log,run,* && $(text runs.csv | wc -l) -eq 3 ]] ||
    fail "$desk.3: runs.csv is not a header and two runs: $(text runs.csv)"
  rm -rf "$drive_c/logs"
fi

[[ $failures -eq 0 ]] || exit 1
echo "site steps, $top: passed"
