"""Lays out what bench/run measured as the README's table: hyperfine's JSON
for whole runs, the round-trip programs' JSON lines, and the reports of
memcheck, /usr/bin/time -v and callgrind, each figure beside its floor.
    python3 bench/table.py RESULTS_DIR CMAKE_CACHE
"""
import datetime
import json
import os
import re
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


def runs(name):
    """hyperfine's results of one export, by command name; times in ms."""
    return {r["command"]: {k: v * 1000 for k, v in r.items() if isinstance(v, float)}
            for r in json.loads(read(name))["results"]}


rows = []


def row(measure, wuk, floor, floor_name, unit, digits, ratio_digits=2, spread=None):
    """One comparison: wuk's figure, the floor's, their difference and ratio."""
    def cell(v, s=None):
        text = f"{v:,.{digits}f}" + (f" ± {s:,.{digits}f}" if s is not None else "")
        return f"{text} {unit}".rstrip()
    rows.append([measure, cell(wuk, spread and spread[0]),
                 f"{cell(floor, spread and spread[1])} ({floor_name})",
                 f"{wuk - floor:+,.{digits}f} {unit}".rstrip(),
                 f"{wuk / floor:.{ratio_digits}f}" if floor else "-"])


def whole_runs(label, export, wuk, floor):
    r = runs(export)
    w, f = r[wuk], r[floor]
    n = len(json.loads(read(export))["results"][0]["times"])
    row(f"{label}, median of {n}", w["median"], f["median"], floor, "ms", 1, 4)
    row(f"{label}, mean ± σ", w["mean"], f["mean"], floor, "ms", 1, 4, (w["stddev"], f["stddev"]))
    rows.append([f"{label}, min – max", f"{w['min']:,.1f} – {w['max']:,.1f} ms",
                 f"{f['min']:,.1f} – {f['max']:,.1f} ms ({floor})", "-", "-"])
    row(f"{label}, CPU (user + system), mean", w["user"] + w["system"], f["user"] + f["system"],
        floor, "ms", 1)


whole_runs("start-up run", "native.json", "wuk", "pauses_only")
whole_runs("Wine: start-up run", "wine.json", "wuk.exe", "pauses_only.exe")

ALLOCS = r"total heap usage: ([\d,]+) allocs"
row("heap allocations (memcheck)", field("wuk.memcheck", ALLOCS), field("minimal.memcheck", ALLOCS),
    "minimal", "", 0)
BYTES = r"total heap usage: .*, ([\d,]+) bytes allocated"
row("heap bytes allocated (memcheck)", field("wuk.memcheck", BYTES), field("minimal.memcheck", BYTES),
    "minimal", "B", 0)
RSS = r"Maximum resident set size \(kbytes\): (\d+)"
row("peak RSS (/usr/bin/time -v)", field("wuk.time", RSS), field("minimal.time", RSS), "minimal", "kB", 0)
INSTRUCTIONS = r"^summary: (\d+)"
row("instructions, one run (callgrind)", field("wuk.callgrind", INSTRUCTIONS),
    field("minimal.callgrind", INSTRUCTIONS), "minimal", "", 0)

library, plain, plain2 = (json.loads(read(f)) for f in
                          ("library.json", "plain.json", "plain-two-connections.json"))
n = f"{library['round_trips']:,}"
row(f"library round trip, median of {n}", library["median_us"], plain["median_us"], "plain TCP", "µs", 2)
row(f"library round trip, 99th percentile of {n}", library["p99_us"], plain["p99_us"], "plain TCP", "µs", 2)
row("library round trip, median, beside the port layout", library["median_us"], plain2["median_us"],
    "plain TCP, two connections", "µs", 2)


def first_line(*command):
    try:
        return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "?"


compiler = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", open(cache).read(), re.MULTILINE).group(1)
print(f"\nwuk benchmark, {datetime.date.today()}, {os.uname().sysname} {os.uname().release}, "
      f"{os.cpu_count()} cores, {first_line(compiler, '--version')}, {first_line('wine', '--version')}, "
      f"{first_line('hyperfine', '--version')}, {first_line('valgrind', '--version')}, Release\n")
header = ["measure", "wuk", "floor", "difference", "ratio"]
widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
for r in [header, ["-" * w for w in widths]] + rows:
    print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
