#!/usr/bin/env bash
# The kit's scripts beyond the guide's blocks, under Wine, with the zip
# unpacked at C:\wuk: run.cmd in each outcome, /? of every script, a
# leftover wuk-sim.exe, a rehearsal cut short, and every script from
# folders whose names cmd must not break on. Side by side with
# site_steps.sh, in a Wine prefix and network of its own.
#   site_scripts.sh ZIP VERSION WINE_PREFIX
# Needs WUK_SIM (the simulator) and WUK_WINE_RUN (cmake/wine-run.sh); the
# Wine server of WINE_PREFIX must share this network, which must be a
# private one (tools/test-windows.sh).
source "$(cd "$(dirname "$0")" && pwd)/site_common.sh"
unpack
make_vendor

# in_folder DIR COMMAND...: cmd /c COMMAND from the folder DIR, as typed
# there; what the window showed in $said, the exit status in $said_status.
in_folder() {
  local dir=$1
  shift
  said_status=0
  said=$(cd "$dir" && env -u WUKETC_TRACE_LOG -u WUKETC_REPLAY -u WUKETC_REPLAY_IGNORE -u WUKETC_REAL \
           -u WUKETC_DEBUG -u WUK_EXIT_BY_OUTCOME "$wine_run" "$prefix" cmd /c "$@" 2>&1 | tr -d '\r') ||
    said_status=$?
}
# The lines of $said that are the script's own, not wuk.exe's verdict.
own_lines() { grep -v '^wuk: ' <<<"$said" || true; }

echo "site steps, $top: run.cmd in each outcome"
# state before (beside wuk.exe, as wuketc_gen_real.dll) | wuk-sim's options,
# or "-" for no unit | run.cmd's arguments | ERRORLEVEL | the start of its
# one line
while IFS='|' read -r before options arguments status line; do
  [[ -n $before ]] || continue
  set_state $before
  rm -f "$site/run.txt" "$site/verdict.txt"
  # shellcheck disable=SC2086
  [[ $options == - ]] || start_sim "$work/sim.log" $options
  # shellcheck disable=SC2086
  in_folder "$site" run.cmd $arguments
  stop_sim
  row="[$before] run.cmd $arguments, unit: $options"
  [[ $said_status == "$status" ]] || fail "$row: ERRORLEVEL $said_status, not $status: $said"
  [[ $(own_lines | wc -l) -eq 1 && $(own_lines) == "$line"* ]] || fail "$row: said [$(own_lines)], not one line [$line...]"
  [[ $(state) == "$before" ]] || fail "$row: left [$(state)], not [$before]"
  if [[ $status == 2 ]]; then
    [[ ! -e $site/run.txt && ! -e $site/verdict.txt ]] || fail "$row: wrote run.txt or verdict.txt, and ran nothing"
    continue
  fi
  [[ -e $site/run.txt && -e $site/verdict.txt ]] || { fail "$row: no run.txt or verdict.txt"; continue; }
  verdict=$(text verdict.txt)
  [[ $(wc -l <<<"$verdict") -eq 1 && $verdict == "wuk: "* ]] || fail "$row: verdict.txt is not the verdict line: $verdict"
  grep -qxF "$verdict" <<<"$said" || fail "$row: the window does not show the verdict: $said"
  case $status in
    0) expect_nine_steps_read run.txt ;;
    3) grep -qx 'Read command ID: 2455 Response for 2455 - Read returned 7' <<<"$(text run.txt)" ||
         fail "$row: run.txt is not the run's: $(text run.txt)" ;;
    1) [[ $(text run.txt) == $'Initate the WuK\n Error!! 8 in etc_Init()' ]] || fail "$row: run.txt: $(text run.txt)" ;;
  esac
done <<'ROWS'
vendor none|||0|run: the unit took the whole list
tracer vendor|||0|run: the unit took the whole list
vendor none|--result 2455=7||3|run: steps failed
vendor none|-||1|run: no connection
none none|-||2|run: nothing run: no wuketc_gen.dll beside wuk.exe
stand_in none|||2|run: nothing run: the wuketc_gen.dll beside wuk.exe (or wuketc_gen_real.dll) is this kit's stand-in
tracer stand_in|-||2|run: nothing run: the wuketc_gen.dll beside wuk.exe (or wuketc_gen_real.dll) is this kit's stand-in
replayer none|-||2|run: nothing run: the wuketc_gen.dll beside wuk.exe is the replaying library
vendor none|-|now|2|run: nothing run: run.cmd takes no arguments
ROWS
rm -f "$site/run.txt" "$site/verdict.txt" "$site/wuketc_trace.log"

echo "site steps, $top: /? of every script"
set_state vendor none
before=$(folder_state)
for script in run rehearse replay trace-on trace-off; do
  in_folder "$site" "$script.cmd" '/?'
  [[ $said_status == 0 && $(head -n 1 <<<"$said") == "$script.cmd"* ]] ||
    fail "$script.cmd /?: exit status $said_status, said: $said"
  [[ $(folder_state) == "$before" && -z $(rehearsal_files) && ! -e $drive_c/replay.txt ]] || fail "$script.cmd /? changed something"
done

# A wuk-sim.exe left running, as from a second window: run.cmd and
# rehearse.cmd refuse, naming the way to end it, and change nothing.
echo "site steps, $top: a leftover wuk-sim.exe"
leftover_ports=$drive_c/leftover-ports.txt
rm -f "$leftover_ports"
"$wine_run" "$prefix" "$site/rehearse/wuk-sim.exe" --ports-file 'C:\leftover-ports.txt' >/dev/null 2>&1 &
leftover=$!
for _ in $(seq 100); do [[ -s $leftover_ports ]] && break; sleep 0.1; done
for row in "vendor none|run.cmd|2" "none none|rehearse.cmd|1"; do
  IFS='|' read -r libraries script status <<<"$row"
  set_state $libraries
  before=$(folder_state)
  in_folder "$site" "$script"
  [[ $said_status == "$status" && $said == *'taskkill /im wuk-sim.exe /f'* ]] ||
    fail "$script beside a leftover wuk-sim.exe: exit status $said_status, said: $said"
  [[ $(folder_state) == "$before" && -z $(rehearsal_files) ]] || fail "$script beside a leftover wuk-sim.exe changed something"
done
in_folder "$site" taskkill /im wuk-sim.exe /f
wait "$leftover" 2>/dev/null || true
rm -f "$leftover_ports"

# A rehearsal cut short while its simulator runs (cmd ended at once, as a
# closed window ends it): the next rehearse.cmd names the way out and
# changes nothing, the simulator's process id kept; once it is ended the
# next ones clear up.
echo "site steps, $top: a rehearsal cut short"
set_state none none
rm -f "$drive_c"/users/*/[Tt]emp/wuk-rehearse-*
printf '@call C:\\wuk\\rehearse.cmd\r\n' >"$drive_c/cut-rehearsal.bat"
"$wine_run" "$prefix" cmd /c 'C:\cut-rehearsal.bat' >/dev/null 2>&1 &
cut=$!
for _ in $(seq 300); do [[ $(rehearsal_files) == *ports* ]] && break; sleep 0.1; done
# The process of that cmd itself, not Wine's starter of it.
cut_cmd=$(ps -eo pid=,args= | awk '$2 ~ /cmd\.exe$/ && /cut-rehearsal\.bat/ { print $1 }')
if [[ -n $cut_cmd ]]; then kill -KILL $cut_cmd || true; else fail "no cmd of the rehearsal to cut"; fi
wait "$cut" 2>/dev/null || true
rm -f "$drive_c/cut-rehearsal.bat"
left=$(rehearsal_files)
before=$(folder_state)
in_folder "$site" rehearse.cmd
[[ $said_status == 1 && $said == *'taskkill /im wuk-sim.exe /f'* ]] ||
  fail "rehearse.cmd after one cut short: exit status $said_status, said: $said"
[[ $(folder_state) == "$before" && $(rehearsal_files) == "$left" && $left == *pid* ]] ||
  fail "rehearse.cmd after one cut short changed something: [$left] [$(rehearsal_files)]"
in_folder "$site" taskkill /im wuk-sim.exe /f
in_folder "$site" rehearse.cmd
[[ $said_status == 1 && $said == 'rehearse: nothing changed: the stand-in is beside wuk.exe already'* ]] ||
  fail "rehearse.cmd with the cut one's stand-in: exit status $said_status, said: $said"
rm -f "$site/wuketc_gen.dll"   # as that line says
# The rehearsals that follow find the cut one's files in %TEMP% and clear them.

# Every script from folders whose names break a line of cmd that is not
# quoted, and one with letters outside ASCII: each line whole, the work
# done. (Wine's cmd drops a % from every variable it expands, so the % of
# such names is left to Windows.)
for name in "R&D (test) ^!'x,;=y" "Prüfstand Ærø"; do
  echo "site steps, $top: the scripts in C:\\$name"
  odd=$drive_c/$name
  rm -rf "$odd" "$work/unpacked" && mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip") && mv "$work/unpacked/$top" "$odd"
  cp "$vendor" "$odd/wuketc_gen.dll"
  start_sim "$work/sim.log"
  for command in run.cmd trace-on.cmd run.cmd trace-off.cmd 'replay.cmd wuketc_trace.log'; do
    # The vendor's library put aside for the replay, as the guide has it.
    [[ $command != replay.cmd* ]] || rm "$odd/wuketc_gen.dll"
    # shellcheck disable=SC2086
    in_folder "$odd" $command
    script=${command%%.cmd*}
    [[ $said_status == 0 ]] || fail "C:\\$name\\$command: exit status $said_status: $said"
    ! grep -Eqi "not recognized|can't recognize|syntax error|cannot find|not found" <<<"$said" ||
      fail "C:\\$name\\$command: a line broke: $said"
    grep -Eq "^$script: [a-z]" <<<"$said" || fail "C:\\$name\\$command: no line of its own: $said"
    # Where a line of its own names a path of the folder, the name is whole.
    if [[ $name == *'&'* ]]; then
      while IFS= read -r own; do
        [[ $own != *'C:\'* || $own == *"C:\\$name\\"* ]] || fail "C:\\$name\\$command: names another folder: $own"
      done < <(grep "^$script: " <<<"$said")
    fi
  done
  stop_sim
  [[ -s $odd/run.txt && -s $odd/verdict.txt && -s $odd/wuketc_trace.log && -s $odd/replay.txt ]] ||
    fail "C:\\$name: the scripts did not leave run.txt, verdict.txt, the log and replay.txt: $(ls "$odd")"
  in_folder "$odd" rehearse.cmd
  [[ $said_status == 0 && $said == *$'\nrehearse: rehearsed: '* && ! -e $odd/wuketc_gen.dll ]] ||
    fail "C:\\$name\\rehearse.cmd: exit status $said_status: $said"
  rm -rf "$odd"
done

[[ $failures -eq 0 ]] || exit 1
echo "site scripts, $top: passed"
