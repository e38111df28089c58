"""Lays out what bench/run measured as the README's table, and the goals
beside the figures they are met or missed by: hyperfine's JSON of the
alternating rounds of whole runs, the round-trip programs' JSON lines of
theirs, and the reports of memcheck, /usr/bin/time -v, callgrind and strace,
each figure beside its floor. A pair's difference and ratio are the median
over its rounds of each round's own, with the least and the greatest.
    python3 bench/table.py RESULTS_DIR CMAKE_CACHE
"""
import datetime
import glob
import json
import os
import re
import statistics
import subprocess
import sys

out, cache = sys.argv[1], sys.argv[2]


def read(name):
    with open(os.path.join(out, name)) as f:
        return f.read()


def field(name, pattern):
    """The first group of the pattern in a tool's report, as a number."""
    found = re.search(pattern, read(name), re.MULTILINE)
    if not found:
        sys.exit(f"bench/table.py: no {pattern!r} in {name}")
    return int(found.group(1).replace(",", ""))


def count(name, pattern):
    """How many lines of a tool's report match the pattern."""
    return len(re.findall(pattern, read(name), re.MULTILINE))


def rounds(prefix):
    """The reports of a pair's rounds, NAME-1 ... NAME-N, in round order."""
    names = glob.glob(os.path.join(out, f"{prefix}-[0-9]*.json"))
    names.sort(key=lambda n: int(re.search(r"-(\d+)\.json$", n).group(1)))
    if not names:
        sys.exit(f"bench/table.py: no rounds of {prefix} in {out}")
    return [json.load(open(n)) for n in names]


def hyperfine_rounds(prefix):
    """Per round, hyperfine's result of each command by name; times in ms."""
    return [{r["command"]: {k: v * 1000 for k, v in r.items() if isinstance(v, float)}
             for r in report["results"]} for report in rounds(prefix)]


rows = []
goals = []


def number(v, digits, unit="", sign=""):
    return f"{v:{sign},.{digits}f} {unit}".rstrip()


def spread(values, digits, unit="", sign=""):
    """The median of the rounds' values, with their least and greatest."""
    return (f"{number(statistics.median(values), digits, unit, sign)} "
            f"({number(min(values), digits, '', sign)} – {number(max(values), digits, '', sign)})")


def pair(measure, wuk, floor, floor_name, unit, digits, ratio_digits):
    """One alternating pair: per round a figure and its floor."""
    differences = [w - f for w, f in zip(wuk, floor)]
    ratios = [w / f for w, f in zip(wuk, floor)]
    rows.append([measure, number(statistics.median(wuk), digits, unit),
                 f"{number(statistics.median(floor), digits, unit)} ({floor_name})",
                 spread(differences, digits, unit, "+"), spread(ratios, ratio_digits)])
    return statistics.median(differences), statistics.median(ratios)


def single(measure, wuk, floor, floor_name, unit):
    """One count of a single run beside its floor's."""
    rows.append([measure, number(wuk, 0, unit), f"{number(floor, 0, unit)} ({floor_name})",
                 number(wuk - floor, 0, unit, "+"), f"{wuk / floor:.2f}" if floor else "-"])


def whole_runs(label, prefix, wuk, floor):
    r = hyperfine_rounds(prefix)
    difference, _ = pair(f"{label}, {len(r)} alternating rounds", [x[wuk]["median"] for x in r],
                         [x[floor]["median"] for x in r], floor, "ms", 1, 4)
    pair(f"{label}, CPU (user + system)", [x[wuk]["user"] + x[wuk]["system"] for x in r],
         [x[floor]["user"] + x[floor]["system"] for x in r], floor, "ms", 1, 2)
    return difference


native_beyond = whole_runs("start-up run", "native", "wuk", "pauses_only")
wine_beyond = whole_runs("Wine: start-up run", "wine", "wuk.exe", "pauses_only.exe")

ALLOCS = r"total heap usage: ([\d,]+) allocs"
single("heap allocations (memcheck)", field("wuk.memcheck", ALLOCS), field("minimal.memcheck", ALLOCS),
       "minimal", "")
BYTES = r"total heap usage: .*, ([\d,]+) bytes allocated"
single("heap bytes allocated (memcheck)", field("wuk.memcheck", BYTES), field("minimal.memcheck", BYTES),
       "minimal", "B")
RSS = r"Maximum resident set size \(kbytes\): (\d+)"
single("peak RSS (/usr/bin/time -v)", field("wuk.time", RSS), field("minimal.time", RSS), "minimal", "kB")
INSTRUCTIONS = r"^summary: (\d+)"
instructions = field("wuk.callgrind", INSTRUCTIONS)
single("instructions, one run (callgrind)", instructions, field("minimal.callgrind", INSTRUCTIONS),
       "minimal", "")


def output_writes(name):
    """The write calls into the run's output pipe, by every process of it."""
    pipe = re.escape(read(f"{name}.pipe").strip())
    return count(f"{name}.strace", rf"^\d+\s+writev?\(\d+<{pipe}>,")


single("write calls to standard output (strace)", output_writes("wuk"), output_writes("minimal"), "minimal", "")
single("Wine: write calls to standard output (strace)", output_writes("wuk-exe"), output_writes("pauses_only-exe"),
       "pauses_only.exe", "")
ZONE_OPENS = r"^\d+\s+open(?:at)?\(.*\"[^\"]*(?:zoneinfo|localtime)[^\"]*\""
single("time zone files opened or looked for (strace)", count("wuk.strace", ZONE_OPENS),
       count("minimal.strace", ZONE_OPENS), "minimal", "")
FAILED_OPENS = r"^\d+\s+open(?:at)?\(.* = -1 "
single("failed opens (strace)", count("wuk.strace", FAILED_OPENS), count("minimal.strace", FAILED_OPENS),
       "minimal", "")
SYSTEM_CALLS = r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?total$"
single("system calls, one run (strace -c)", field("wuk.strace-c", SYSTEM_CALLS),
       field("minimal.strace-c", SYSTEM_CALLS), "minimal", "")


def latencies(program, key):
    return [r[key] for r in rounds(program)]


n = f"{rounds('library-sim')[0]['round_trips']:,}"
library_sim = latencies("library-sim", "median_us")
library_responder = latencies("library-responder", "median_us")
_, simulator_ratio = pair(f"round trip, median of {n}: library → wuk-sim", library_sim, library_responder,
                          "library → responder", "µs", 2, 2)
pair("round trip, 99th percentile: library → wuk-sim", latencies("library-sim", "p99_us"),
     latencies("library-responder", "p99_us"), "library → responder", "µs", 2, 2)
pair("round trip, median: library → responder", library_responder, latencies("plain", "median_us"),
     "plain TCP", "µs", 2, 2)
pair("round trip, median: library → responder", library_responder,
     latencies("plain-two-connections", "median_us"), "plain TCP, two connections", "µs", 2, 2)
pair("round trip, median: library → wuk-sim", library_sim, latencies("plain", "median_us"), "plain TCP",
     "µs", 2, 2)


def first_line(*command):
    try:
        return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "?"


def processor():
    found = re.search(r"^model name\s*:\s*(.*)$", open("/proc/cpuinfo").read(), re.MULTILINE)
    return found.group(1) if found else "?"


def table(header, body):
    widths = [max(len(r[i]) for r in [header] + body) for i in range(len(header))]
    for r in [header, ["-" * w for w in widths]] + body:
        print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")


compiler = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", open(cache).read(), re.MULTILINE).group(1)
print(f"\nwuk benchmark, {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, "
      f"{os.uname().sysname} {os.uname().release}, {processor()}, {os.cpu_count()} cores, "
      f"{first_line(compiler, '--version')}, {first_line('wine', '--version')}, "
      f"{first_line('hyperfine', '--version')}, {first_line('valgrind', '--version')}, "
      f"{first_line('strace', '--version')}, Release\n")
table(["measure", "wuk", "floor", "difference (least – greatest)", "ratio (least – greatest)"], rows)

# The goals, each with the figure that meets or misses it.
GOALS = [
    ("start-up run beyond pauses_only", native_beyond, 1.0, f"{native_beyond:+.2f} ms", "+1 ms"),
    ("Wine: start-up run beyond pauses_only.exe", wine_beyond, 10.0, f"{wine_beyond:+.1f} ms", "+10 ms"),
    ("round trip, library → wuk-sim over library → responder", simulator_ratio, 1.15,
     f"{simulator_ratio:.2f}", "1.15"),
    ("instructions, one run", instructions, 240_000, f"{instructions:,}", "240,000"),
]
print()
table(["goal", "at most", "measured", "holds"],
      [[name, limit_text, text, "yes" if figure <= limit else "no"]
       for name, figure, limit, text, limit_text in GOALS])
