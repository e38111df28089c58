# Groups the heap allocations of one run by where they come from, from the
# xtree file that valgrind --xtree-memory=full writes (callgrind format, one
# paragraph per allocation stack, outermost frame first, with the stack's
# costs "position curB curBk totB totBk totFdB totFdBk" on its last line).
# Prints one line per origin: blocks, bytes, origin; most blocks first.
BEGIN { RS = ""; FS = "\n" }

# The frame before the first that matches `entry`: who called into it.
function caller_of(entry,    i) {
    for (i = 2; i <= depth; ++i)
        if (frame[i] ~ entry) return frame[i - 1]
    return "?"
}

function origin() {
    if (chain ~ /_dl_init/)
        return "constructors of the loaded shared libraries (_dl_init)"
    if (chain ~ /(^| )setenv( |$)/)
        return "the environment: setenv, called from " caller_of("^setenv$")
    if (chain ~ /tzset|__tz_convert|__tzfile_read|localtime/)
        return "time-zone loading (tzset/localtime), called from " \
               caller_of("^(tzset|__tz_convert|localtime|localtime_r)$")
    if (chain ~ /_IO_file_doallocate/)
        return "a stdio stream buffer, for the first output of " \
               caller_of("^_IO_")
    return "other: " frame[depth - 1] " > " frame[depth]
}

{
    chain = ""; depth = 0; costs = ""
    for (i = 1; i <= NF; ++i) {
        line = $i
        if (line ~ /^[0-9]/) { costs = line; continue }
        if (line !~ /^c?fn=/) continue
        is_call = line ~ /^cfn=/
        sub(/^c?fn=/, "", line)
        # Names are written once as "(N) name", later as "(N)" alone.
        if (match(line, /^\([0-9]+\)/)) {
            id = substr(line, 1, RLENGTH)
            if (length(line) > RLENGTH) names[id] = substr(line, RLENGTH + 2)
            line = names[id]
        }
        if (is_call || depth == 0) {
            frame[++depth] = line
            chain = chain (depth > 1 ? " > " : "") line
        }
    }
    if (depth == 0) next
    split(costs, cost, " ")
    if (cost[5] + 0 == 0) next
    key = origin()
    blocks[key] += cost[5]
    bytes[key] += cost[4]
}

END {
    for (key in blocks) printf "%d\t%d\t%s\n", blocks[key], bytes[key], key | "sort -t '\t' -k1,1nr -k3"
}
