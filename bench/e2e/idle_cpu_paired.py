#!/usr/bin/env python3
"""Idle CPU of Quorvel.exe paired with the floor a program with the same 60 ms timer and 20 ms key poll
has under the same Wine (bench/win32/minimal_window.cpp with --poll): each runs alone, in turns of
SECONDS / ROUNDS, the order alternating, so that both see the same load; the ratio is of the two
totals, for the process itself and for the wineserver that answers its calls.

    python3 bench/e2e/idle_cpu_paired.py [--build BUILD_DIR] [--seconds 60] [--rounds 3] [--before EXE]

--before times another Quorvel.exe (an older build) in the same turns. Prints figures, asserts nothing.
"""

import os
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

import figures  # noqa: E402
import harness as h  # noqa: E402
from idle_cpu import measure, wineserver_pid  # noqa: E402

GOAL_RATIO = 1.1
MINIMAL_TITLE = "Minimal window"


def main() -> int:
    args = figures.arguments(__doc__, lambda p: (
        p.add_argument("--seconds", type=float, default=60.0),
        p.add_argument("--rounds", type=int, default=3),
        p.add_argument("--before", help="another Quorvel.exe to measure in the same turns")))
    turn = args.seconds / max(1, args.rounds)
    with h.Session("bench_idle_cpu_paired") as session:
        programs = [("minimal --poll", session.build / "minimal_window.exe", ["--poll"], MINIMAL_TITLE),
                    ("Quorvel", session.build / "Quorvel.exe", [], h.APP_TITLE)]
        if args.before:
            programs.append(("Quorvel before", Path(args.before), [], h.APP_TITLE))
        # Each from a folder of its own, so that each Quorvel makes a fresh recordings folder there.
        runs = []
        for name, exe, extra, title in programs:
            folder = session.artifacts / name.replace(" ", "-")
            folder.mkdir(exist_ok=True)
            shutil.copy2(exe, folder / exe.name)
            runs.append((name, folder / exe.name, extra, title))
        totals = {name: {"app": 0.0, "server": 0.0} for name, *_ in runs}
        for round_ in range(args.rounds):
            order = runs if round_ % 2 == 0 else list(reversed(runs))
            for name, exe, extra, title in order:
                process = session.start_program(exe, *extra, name=name.replace(" ", "-"))
                try:
                    session.wait_window(title, owner=process)
                    session.move(1500, 900)
                    time.sleep(2.0)  # start-up's last paints and allocations settle
                    m = measure(process.pid, wineserver_pid(session.prefix), turn)
                finally:
                    process.stop()
                session.wait_no_window(title)
                totals[name]["app"] += m["app_sched"] / args.rounds
                totals[name]["server"] += m["server"] / args.rounds
                print(f"round {round_ + 1} {name:<16} app {m['app_sched']:6.3f} % of a core, "
                      f"wineserver {m['server']:6.3f} %, {m['threads']} threads", flush=True)
    floor = totals["minimal --poll"]
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; {args.seconds:.0f} s each program, "
          f"in {args.rounds} turns")
    for name, t in totals.items():
        line = f"{name:<16} app {t['app']:6.3f} %  wineserver {t['server']:6.3f} %"
        if name != "minimal --poll":
            line += (f"   {t['app'] / max(floor['app'], 1e-9):.2f}x the floor in-process, "
                     f"{t['server'] / max(floor['server'], 1e-9):.2f}x in the wineserver")
        print(line)
    ratio = totals["Quorvel"]["app"] / max(floor["app"], 1e-9)
    print(f"goal idle <= {GOAL_RATIO}x the timer-and-poll floor: {'met' if ratio <= GOAL_RATIO else 'not met'} "
          f"({ratio:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
