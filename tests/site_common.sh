# shellcheck shell=bash
# What site_steps.sh and site_scripts.sh share (sourced, with their
# arguments ZIP VERSION WINE_PREFIX): the zip, the prefix's C:\wuk and E:,
# the guide's blocks, the vendor's library and the folder's states.
# on_exit: a command of the caller's that the exit runs too.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
prefix=$(cd "$3" && pwd)
wine_run=$WUK_WINE_RUN
top=$(basename "$zip" .zip)
drive_c=$prefix/drive_c
site=$drive_c/wuk
usb=$prefix/dosdevices/e:

source "$repository/tools/sim.sh"
work=$(mktemp -d)
trap 'stop_sim; ${on_exit:-true}; rm -rf "$work" "$site" "$drive_c/logs"; rm -f "$usb"' EXIT
failures=0
fail() { echo "site steps, $top: $*" >&2; failures=$((failures + 1)); }

# Blocks of the guide's command lines: each run of indented lines under a
# numbered heading ("4. RUNNING AGAINST THE UNIT") is one block, its
# commands the lines after a prompt ("C:\wuk> "). Written as
# blocks/<heading>.<n>.bat, with CR LF; the text of every block, commands
# or not, as blocks/<heading>.<n>.txt. A script typed at the prompt comes
# back to it, a script started from a batch only when called: the kit's
# scripts are called. Wine's fc only pretends to compare, so a comparison
# the guide makes with it is left to this script.
write_blocks() {
  rm -rf "$work/blocks" && mkdir "$work/blocks"
  tr -d '\r' <"$site/SITE.txt" | awk -v dir="$work/blocks" '
    /^[0-9]+\. [A-Z]/ { heading = $0; sub(/^[0-9]+\. /, "", heading); gsub(/[^A-Za-z]+/, "_", heading)
                        n = 0; in_block = 0; next }
    /^    / {
      if (!in_block) { in_block = 1; n++ }
      print substr($0, 5) > (dir "/" heading "." n ".txt")
      if (match($0, /^    [A-Z]:\\[^>]*> /)) {
        command = substr($0, RLENGTH + 1)
        if (command ~ /^[^ ]+\.cmd( |$)/) command = "call " command
        if (command !~ /^fc /) printf "%s\r\n", command > (dir "/" heading "." n ".bat")
      }
      next
    }
    { in_block = 0 }
  '
}

# run_batch FILE NAME: runs the batch FILE in cmd from a folder of drive Z:,
# as a window opened elsewhere than C:, its window into console.NAME.txt.
# Batches of other names may run meanwhile, each a window of its own.
run_batch() {
  mkdir -p "$work/z"
  cp "$1" "$drive_c/steps.$2.bat"
  (cd "$work/z" && env -u WUKETC_TRACE_LOG -u WUKETC_REPLAY -u WUKETC_REPLAY_IGNORE -u WUKETC_REAL \
     -u WUKETC_DEBUG "$wine_run" "$prefix" cmd /c "C:\\steps.$2.bat") 2>&1 | tr -d '\r' >"$work/console.$2.txt" || true
  rm -f "$drive_c/steps.$2.bat"
}

# run_block NAME: runs that block of the guide.
run_block() {
  local batch=$work/blocks/$1.bat
  [[ -f $batch ]] || { fail "the guide has no block $1"; return 1; }
  run_batch "$batch" "$1"
}

# unpack: the zip into an empty folder, its one folder moved to C:\wuk.
unpack() {
  rm -rf "$site" "$work/unpacked"
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  [[ $(ls "$work/unpacked") == "$top" ]] || fail "the zip holds $(ls "$work/unpacked"), not one folder $top"
  mv "$work/unpacked/$top" "$site"
  write_blocks
}

# A file of the folder, without carriage returns.
text() { tr -d '\r' <"$site/$1"; }

# The folder's files, with their sums: what a script that changes nothing,
# or a rehearsal, must leave as it was.
folder_state() { (cd "$site" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
rehearsal_files() { ls "$drive_c"/users/*/[Tt]emp/wuk-rehearse-* 2>/dev/null || true; }

# expect_nine_steps_read FILE: a good run's console output.
expect_nine_steps_read() {
  local out
  out=$(text "$1")
  [[ $(grep -c '^Read command ID: ' <<<"$out") -eq 9 ]] || fail "$1 does not read nine steps: $out"
  ! grep -q 'Error' <<<"$out" || fail "$1 shows an error: $out"
}

# The vendor's library, as the guide has it: on E:. The stand-in with
# bytes after its end, which Windows loads as it is: it plays the vendor's
# against wuk-sim, and is no copy of the kit's own.
mkdir "$work/usb"
rm -f "$usb"
ln -s "$work/usb" "$usb"
vendor=$work/usb/wuketc_gen.dll
make_vendor() { { cat "$site/rehearse/wuketc_gen.dll"; printf 'the vendor'; } >"$vendor"; }


# The kit's scripts in each state of the folder beside wuk.exe: what lies
# there as wuketc_gen.dll and as wuketc_gen_real.dll (vendor: the library
# from E:, tracer and replayer: the kit's own, none: nothing). Each row: the
# state before, the command, its exit status, the start of its one line,
# and the state after (a refusal leaves the state as it was).
library_of() {
  case $1 in
    vendor) echo "$vendor" ;;
    stand_in) echo "$site/rehearse/wuketc_gen.dll" ;;
    tracer) echo "$site/trace/wuketc_gen.dll" ;;
    replayer) echo "$site/replay/wuketc_gen.dll" ;;
  esac
}
set_state() {
  rm -f "$site/wuketc_gen.dll" "$site/wuketc_gen_real.dll"
  [[ $1 == none ]] || cp "$(library_of "$1")" "$site/wuketc_gen.dll"
  [[ $2 == none ]] || cp "$(library_of "$2")" "$site/wuketc_gen_real.dll"
}
what_is() {
  local kind
  [[ -e $1 ]] || { echo none; return; }
  for kind in vendor tracer replayer stand_in; do
    cmp -s "$1" "$(library_of "$kind")" && { echo "$kind"; return; }
  done
  echo other
}
state() { echo "$(what_is "$site/wuketc_gen.dll") $(what_is "$site/wuketc_gen_real.dll")"; }
