#!/usr/bin/env bash
# Holds a package's texts to what a reader of the package meets:
#   check_package_texts.sh ARCHIVE CRLF|LF
# Every text file (one without a NUL byte) has the platform's line ends,
# every line ended. SITE.txt is plain text, as Notepad shows it: printable
# ASCII, no tab, no line over 80 columns, and none of Markdown's marks
# (backticks, "#" headings, "|" tables, emphasis, links).
set -euo pipefail
export LC_ALL=C
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
eol=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$archive")
failures=0
fail() { echo "$(basename "$archive"): $*" >&2; failures=$((failures + 1)); }

texts=0
while IFS= read -r -d '' file; do
  name=${file#"$work"/}
  [[ $(tr -dc '\000' <"$file" | wc -c) -eq 0 ]] || continue
  texts=$((texts + 1))
  [[ -s $file ]] || { fail "$name is empty"; continue; }
  [[ $(tail -c 1 "$file" | od -An -c | tr -d ' ') == '\n' ]] || fail "$name: its last line has no line end"
  if [[ $eol == CRLF ]]; then
    # A line feed without a carriage return before it; a carriage return
    # inside a line.
    bare=$(grep -cv $'\r$' "$file" || true)
    lone=$(grep -c $'\r.' "$file" || true)
    [[ $bare -eq 0 ]] || fail "$name: $bare lines end in a bare LF"
    [[ $lone -eq 0 ]] || fail "$name: a carriage return inside a line"
  else
    ! grep -q $'\r' "$file" || fail "$name: carriage returns in a Linux package's text"
  fi
done < <(find "$work" -type f -print0)
[[ $texts -gt 0 ]] || fail "no text files"

site=$(find "$work" -mindepth 2 -maxdepth 2 -name SITE.txt)
if [[ -z $site ]]; then
  fail "no SITE.txt in the top folder"
else
  lines=$(tr -d '\r' <"$site")
  while IFS=$'\t' read -r rule pattern; do
    hits=$(grep -nE -- "$pattern" <<<"$lines" | head -n 3 || true)
    [[ -z $hits ]] || fail "SITE.txt: $rule: $hits"
  done <<'RULES'
a line over 80 columns	^.{81}
a character that is no printable ASCII (or a tab)	[^ -~]
a backtick	`
a "#" heading	^ *#
a "|" table row	^ *\|
emphasis marks	\*\*|__|(^| )\*[^ *][^*]*\*( |$)
a link or a picture	\]\(|<https?:
RULES
fi
[[ $failures -eq 0 ]] || exit 1
echo "$(basename "$archive"): $texts text files with $eol line ends; SITE.txt is plain text"
