# Prints rows of cells separated by "|" as a markdown table, each column as
# wide as its widest cell; the first row is the header.
{
    for (i = 1; i <= NF; ++i) {
        cell[NR, i] = $i
        if (length($i) > width[i]) width[i] = length($i)
    }
    if (NF > columns) columns = NF
}

END {
    for (r = 1; r <= NR; ++r) {
        line = "|"
        for (i = 1; i <= columns; ++i) line = line sprintf(" %-*s |", width[i], cell[r, i])
        print line
        if (r == 1) {
            line = "|"
            for (i = 1; i <= columns; ++i) {
                dashes = sprintf("%*s", width[i] + 2, "")
                gsub(/ /, "-", dashes)
                line = line dashes "|"
            }
            print line
        }
    }
}
