#!/usr/bin/env bash
# wuk.exe under Wine with a terminal of its own (script's pseudo-terminal),
# where it is the one process of its console and waits for Enter: each row
# a way that wait must end, or never begin, within the row's bound.
#   enter_wait.sh WUK_EXE LIBRARY WINE_PREFIX
# LIBRARY: a wuketc_gen.dll that plays the list without a unit (the vendor
# double). Needs WUK_WINE_RUN (cmake/wine-run.sh) and script (util-linux).
set -euo pipefail
wine_run=$WUK_WINE_RUN
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/wuk.exe"
cp "$2" "$work/wuketc_gen.dll"
prefix=$3
# How long a row may take: Wine's start, the list's 3 seconds, the wait.
bound_s=40

# The terminal's text so far without its escape sequences, which also
# stand for blanks.
screen() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | tr -d ' \r'; }
prompt='PressEntertoclosethiswindow\.'

# One row, in the background: wuk.exe's input as given, the key typed once
# the prompt shows (none: nothing typed), a marker once wuk.exe has ended.
run_row() {
  local key=$1 input=$2 out=$work/row.$3
  local typist
  : >"$out.raw"
  mkfifo "$out.keys"
  (if [[ $key != none ]]; then
     until screen "$out.raw" | grep -q "$prompt"; do sleep 0.2; done
     printf "$key"
   fi
   exec sleep "$bound_s") >"$out.keys" &
  typist=$!
  (cd "$work" && timeout "$bound_s" script -qec "$wine_run $prefix ./wuk.exe $input; echo wuk-ended" /dev/null \
     <"$out.keys" >"$out.raw" 2>&1) || true
  kill "$typist" 2>/dev/null || true
  wait "$typist" 2>/dev/null || true
  screen "$out.raw" >"$out"
}

failures=0
n=0
# key typed | wuk.exe's input | waits for Enter first | name
rows=$(cat <<'ROWS'
\r||yes|Enter, a carriage return
\n||yes|Enter as a line feed
\004||yes|Ctrl+D, the end of input typed at the terminal
none|</dev/null|no|input at its end
none|<&-|no|input closed
ROWS
)
while IFS='|' read -r key input waits name; do
  n=$((n + 1))
  run_row "$key" "$input" "$n" &
done <<<"$rows"
wait
n=0
while IFS='|' read -r key input waits name; do
  n=$((n + 1))
  out=$(cat "$work/row.$n")
  grep -q 'wuk-ended' <<<"$out" || { echo "enter wait, $name: wuk.exe did not end within $bound_s s: $out" >&2; failures=$((failures + 1)); continue; }
  prompted=no
  grep -q "$prompt" <<<"$out" && prompted=yes
  [[ $prompted == "$waits" ]] || { echo "enter wait, $name: waits for Enter: $prompted, not $waits: $out" >&2; failures=$((failures + 1)); }
done <<<"$rows"
[[ $failures -eq 0 ]] || exit 1
echo "enter wait: passed"
