#!/usr/bin/env bash
# Holds a package's binaries and papers to what ships:
#   check_package_binaries.sh ARCHIVE DEBUG_ARCHIVE|- VERSION BUILD_PATHS OBJDUMP READOBJ|- [MAP...]
# - SHA256SUMS.txt beside the packages names ARCHIVE (and DEBUG_ARCHIVE)
#   with their sums;
# - no file of either package holds a path of the build machine: any of
#   BUILD_PATHS (separated by ":"; "-": none looked for), also as Wine
#   names it (Z:\...);
# - CHANGES.txt opens with "wuk VERSION";
# Windows (DEBUG_ARCHIVE given):
# - each .exe and .dll is stripped and names by its debug link a file of
#   its name and ".debug" that DEBUG_ARCHIVE holds in the same folder, with
#   the debug information;
# - wuk.exe carries an application manifest: asInvoker, and each Windows
#   from 7 to 10 as a supported OS;
# - NOTICE.txt names the part of others that each linker's MAP shows linked in.
set -euo pipefail
export LC_ALL=C
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
debug_archive=$2
version=$3
build_paths=()
[[ $4 == - ]] || IFS=: read -r -a build_paths <<<"$4"
objdump=$5
readobj=$6
shift 6
maps=("$@")
packages=$(dirname "$archive")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "$(basename "$archive"): $*" >&2; failures=$((failures + 1)); }

unpack() { mkdir -p "$work/$2" && (cd "$work/$2" && cmake -E tar xf "$1"); }
unpack "$archive" kit
archives=("$archive")
if [[ $debug_archive != - ]]; then
  debug_archive=$(cd "$(dirname "$debug_archive")" && pwd)/$(basename "$debug_archive")
  unpack "$debug_archive" debug
  archives+=("$debug_archive")
fi

# The sums beside the packages.
sums=$packages/SHA256SUMS.txt
if [[ ! -f $sums ]]; then
  fail "no SHA256SUMS.txt beside the packages"
else
  for package in "${archives[@]}"; do
    line=$(grep -F "  $(basename "$package")" "$sums" || true)
    [[ $line == "$(sha256sum "$package" | cut -d' ' -f1)  $(basename "$package")" ]] ||
      fail "SHA256SUMS.txt has no right sum for $(basename "$package"): [$line]"
  done
fi

# No path of the build machine, in any file of either package.
# (Each command's output is taken whole before grep reads it: grep -q stops
# reading at the first match, which would fail the pipe.)
while IFS= read -r -d '' file; do
  held=$(strings -a "$file")
  for path in ${build_paths[@]+"${build_paths[@]}"}; do
    wine_path="Z:${path//\//\\}"
    if grep -qiF -e "$path" -e "$wine_path" <<<"$held"; then
      fail "${file#"$work"/} holds the build machine's path $path"
    fi
  done
done < <(find "$work" -type f -print0)

changes=$(find "$work/kit" -mindepth 2 -maxdepth 2 -name CHANGES.txt)
[[ -n $changes && $(head -n 1 "$changes" | tr -d '\r') == "wuk $version" ]] ||
  fail "no CHANGES.txt that opens with \"wuk $version\""

if [[ $debug_archive != - ]]; then
  top=$(basename "$archive" .zip)
  while IFS= read -r -d '' binary; do
    name=${binary#"$work/kit/$top/"}
    sections=$("$objdump" -h "$binary" | awk '{print $2}')
    ! grep -q '^\.debug' <<<"$sections" || fail "$name is not stripped"
    # The link: the file's name, a NUL, padding and a CRC.
    rm -f "$work/link"
    "${objdump%objdump}objcopy" --dump-section .gnu_debuglink="$work/link" "$binary" "$work/copy" 2>/dev/null || true
    rm -f "$work/copy"
    link=$( [[ -f $work/link ]] && tr '\0' '\n' <"$work/link" | head -n 1 || true)
    [[ $link == "$(basename "$name").debug" ]] || fail "$name names [$link] as its debug file"
    debug_file=$(find "$work/debug" -path "*/$name.debug" | head -n 1)
    if [[ -z $debug_file ]]; then
      fail "the debug package holds no $name.debug"
    elif ! grep -q ' \.debug_info ' <<<"$("$objdump" -h "$debug_file")"; then
      fail "$name.debug holds no debug information"
    fi
  done < <(find "$work/kit" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)

  wuk=$work/kit/$top/wuk.exe
  grep -q 'Type: MANIFEST (ID 24)' <<<"$("$readobj" --coff-resources "$wuk")" || fail "wuk.exe has no manifest"
  manifest=$(strings -a "$wuk")
  # Windows 7, 8, 8.1, 10 and later.
  for entry in 'level="asInvoker"' 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
               1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -qF "$entry" <<<"$manifest" || fail "wuk.exe's manifest lacks $entry"
  done

  # What each map shows linked in from outside the build, by the part of
  # NOTICE.txt that names it. An import library (its members all stubs of
  # a DLL's functions) is part of the mingw-w64 runtime.
  notice=$(tr -d '\r' <"$work/kit/$top/NOTICE.txt")
  [[ ${#maps[@]} -gt 0 ]] || fail "no linker maps given"
  for map in "${maps[@]}"; do
    [[ -f $map ]] || { fail "no linker map $map"; continue; }
    linked=$( { sed -n '/^Archive member included/,/^Discarded input sections/p' "$map" |
                  grep -oE '^/[^ (]+\.a\([^)]*\)'; grep -oE '^LOAD /\S+\.o$' "$map" | cut -d' ' -f2; } |
              sed -E 's@^.*/([^/]+\.(a|o))@\1@' | sort -u)
    for archive_name in $(sed 's/(.*//' <<<"$linked" | sort -u); do
      case $archive_name in
        libgcc.a | libgcc_eh.a | libstdc++.a | crtbegin.o | crtend.o) part="GCC runtime" ;;
        crt2.o | dllcrt2.o | libmingw32.a | libmingwex.a | libmoldname.a | libmsvcrt.a) part="mingw-w64 runtime" ;;
        libpthread.a | libwinpthread.a) part="winpthreads" ;;
        *)
          part=""
          members=$(grep -F "$archive_name(" <<<"$linked" | sed 's/.*(\(.*\))/\1/')
          if ! grep -qvE '^lib[a-z0-9_]+(s[0-9]+|h|t)\.o$' <<<"$members"; then
            part="mingw-w64 runtime"
          fi
          ;;
      esac
      if [[ -z $part ]]; then
        fail "$(basename "$map" .map) links in $archive_name, which NOTICE.txt and this test know nothing of"
      elif ! grep -q "^$part (" <<<"$notice"; then
        fail "$(basename "$map" .map) links in $archive_name, and NOTICE.txt names no \"$part\""
      fi
    done
  done
fi

[[ $failures -eq 0 ]] || exit 1
echo "$(basename "$archive"): clean binaries, no build path, sums, changes$([[ $debug_archive != - ]] && echo ", debug links, manifest, notice")"
