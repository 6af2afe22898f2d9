#!/usr/bin/env python3
"""Prints each benchmark figure beside its yardsticks, as ratios, from Google Benchmark JSON files.

A benchmark names its yardsticks in its label, after "vs:" and separated by commas
("200000 entries; vs: BM_ReadBinary_Floor, BM_ReadBinary_Libplist"). A yardstick without
arguments is taken at the figure's own arguments; one with arguments ("CodecReadFile/0") as named.
Yardsticks are looked up in the same file first, then in all of them.

Figures are medians where a benchmark ran repetitions, the single run otherwise. Besides the
ratios, every benchmark run at 100,000 and 200,000 shows how it grows: the fastest repetition at
200,000 over the fastest at 100,000 (2 is linear).

usage: bench_ratios.py RESULT.json...
"""

import json
import re
import sys

YARDSTICKS = re.compile(r"\bvs:\s*(.+)$")


def split_name(run_name):
    """'BM_X/200000/min_time:1.000/repeats:5' -> ('BM_X', ('200000',))."""
    parts = run_name.split("/")
    return parts[0], tuple(p for p in parts[1:] if ":" not in p)


def load(path):
    """Per benchmark (family, arguments): median and minimum time in ms, and the label."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not text.strip():
            return {}  # a program none of whose benchmarks ran (a filter left none)
        runs = json.loads(text).get("benchmarks", [])
    except (OSError, ValueError) as error:
        print(f"{path}: no results ({error})", file=sys.stderr)
        return {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    figures = {}
    for run in runs:
        if run.get("error_occurred"):
            continue
        key = split_name(run.get("run_name", run["name"]))
        entry = figures.setdefault(key, {"times": [], "median": None, "label": ""})
        time = run["real_time"] * scale.get(run.get("time_unit", "ns"), 1e-6)
        entry["label"] = run.get("label", entry["label"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                entry["median"] = time
        else:
            entry["times"].append(time)
    for entry in figures.values():
        if entry["median"] is None and entry["times"]:
            entry["median"] = sorted(entry["times"])[len(entry["times"]) // 2]
        entry["fastest"] = min(entry["times"]) if entry["times"] else entry["median"]
    return figures


def shown(key):
    family, arguments = key
    return "/".join((family,) + arguments)


def main(paths):
    files = [(path, load(path)) for path in paths]
    everything = {}
    for _, figures in files:
        for key, entry in figures.items():
            everything.setdefault(key, entry)
    print("== figure beside its yardsticks (medians; the ratio is figure / yardstick)")
    for _, figures in files:
        for key, entry in figures.items():
            match = YARDSTICKS.search(entry["label"])
            if not match or entry["median"] is None:
                continue
            for name in (n.strip() for n in match.group(1).split(",")):
                family, arguments = split_name(name)
                wanted = (family, arguments or key[1])
                yardstick = figures.get(wanted) or everything.get(wanted)
                if yardstick is None or not yardstick["median"]:
                    print(f"{shown(key):<44} {entry['median']:10.2f} ms   {shown(wanted)}: not run")
                    continue
                ratio = entry["median"] / yardstick["median"]
                print(f"{shown(key):<44} {entry['median']:10.2f} ms   "
                      f"{shown(wanted):<44} {yardstick['median']:10.2f} ms   {ratio:6.2f}x")
    print("== growth (fastest repetition at 200,000 / at 100,000; 2 is linear)")
    for key, entry in everything.items():
        family, arguments = key
        if arguments[:1] != ("200000",):
            continue
        smaller = everything.get((family, ("100000",) + arguments[1:]))
        if smaller and smaller["fastest"] and entry["fastest"]:
            print(f"{shown(key):<44} {entry['fastest'] / smaller['fastest']:6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
