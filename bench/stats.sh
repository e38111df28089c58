# shellcheck shell=bash
# Arithmetic on the benchmark's figures, for bench/run (sourced). Figures
# are decimal numbers, one per line where a function reads a list.

# The median of the numbers on stdin.
median() {
    sort -g | awk '{ v[NR] = $1 }
        END { if (NR == 0) exit 1
              if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# "min–max" of the numbers on stdin, with DIGITS decimals.
spread() {
    sort -g | awk -v d="$1" 'NR == 1 { lo = $1 } { hi = $1 }
        END { printf "%.*f–%.*f", d, lo, d, hi }'
}

# calc EXPRESSION [DIGITS]: the expression's value, with DIGITS decimals
# (default 2).
calc() {
    awk "BEGIN { printf \"%.${2:-2}f\", $1 }"
}

# signed EXPRESSION [DIGITS]: as calc, with a sign in front.
signed() {
    awk "BEGIN { printf \"%+.${2:-2}f\", $1 }"
}

# holds EXPRESSION: "yes" when the comparison is true, else "NO".
holds() {
    awk "BEGIN { print (($1) ? \"yes\" : \"NO\") }"
}

# Whole numbers with thousands separators.
grouped() {
    printf '%s' "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 't a'
}
