#!/usr/bin/env python3
"""Python's json module on a recording file, as key=value lines for bench/files.sh.

  python_json_bench.py time PATH [REPEATS]   best and mean of json.load and json.dumps, and of a
                                             save as safe as Quorvel's (temporary file, fsync, rename)
  python_json_bench.py peak PATH             one json.load only, then the process's peak memory
                                             and the size of the loaded events
"""
import json
import os
import resource
import sys
import time


def figures(name, runs):
    return f"{name}_best_s={min(runs):.4f}\n{name}_mean_s={sum(runs) / len(runs):.4f}"


def time_all(path, repeats):
    loads, dumps, saves = [], [], []
    for _ in range(repeats):
        start = time.perf_counter()
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        loads.append(time.perf_counter() - start)
    events = doc["events"]
    temp, out = path + ".py.tmp", path + ".py.saved"
    for _ in range(repeats):
        start = time.perf_counter()
        text = json.dumps({"version": 1, "events": events})
        dumps.append(time.perf_counter() - start)
        with open(temp, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp, out)
        saves.append(time.perf_counter() - start)
    os.remove(out)
    with open(path, encoding="utf-8") as f:
        same = f.read() == text
    print(f"events={len(events)}")
    print(figures("load", loads))
    print(figures("dumps", dumps))
    print(figures("save", saves))
    print(f"same_bytes={int(same)}")


def deep_size(events):
    # Every object once: small integers and repeated kind strings are shared.
    seen, total = set(), 0
    stack = [events]
    while stack:
        obj = stack.pop()
        if id(obj) in seen:
            continue
        seen.add(id(obj))
        total += sys.getsizeof(obj)
        if isinstance(obj, list):
            stack.extend(obj)
    return total


def peak(path):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with open(path, encoding="utf-8") as f:
        events = json.load(f)["events"]
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"events={len(events)}")
    print(f"peak_rss_kb={after}")
    print(f"base_rss_kb={before}")
    print(f"bytes_per_event={deep_size(events) / len(events):.2f}")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "time":
        time_all(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5)
    elif len(sys.argv) == 3 and sys.argv[1] == "peak":
        peak(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
