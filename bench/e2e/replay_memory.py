#!/usr/bin/env python3
"""Memory of Quorvel.exe during a long Forever replay at 20x under Wine: its resident set from a few
seconds into the playback to the end, sampled along the way, with the inputs sent meanwhile (as a
click target received them) and the growth per input.

    python3 bench/e2e/replay_memory.py [--build BUILD_DIR] [--seconds S]

The recording is a second of pointer moves every 5 ms with a click at its end, inside the target: at
20x the player sends as fast as Windows takes the input. Prints figures, asserts nothing.
"""

import json
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import app_driver as d  # noqa: E402
import harness as h  # noqa: E402
from figures import arguments  # noqa: E402

GOAL_GROWTH_MB = 5.0
TARGET = (600, 150, 800, 600)
WARM_UP_S = 10.0
MOVES = 200
INPUTS_PER_PASS = MOVES + 2


def rss_mb(pid: int) -> float:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise h.HarnessError(f"no VmRSS in /proc/{pid}/status")


def recording() -> dict:
    left, top = TARGET[0] + 100, TARGET[1] + 100
    events = [[round(0.005 * i, 4), "mv", left + 2 * i, top + i, 0] for i in range(MOVES)]
    events += [[1.0, "ld", left, top, 0], [1.0, "lu", left, top, 0]]
    return {"version": 1, "events": events}


def main() -> int:
    args = arguments(__doc__, lambda parser: parser.add_argument("--seconds", type=float, default=300.0))

    samples = []
    with h.Session("bench_replay_memory") as session:
        app = d.QuorvelApp.start(session)
        target = session.start_click_target(*TARGET)
        try:
            pid = app.process.pid
            app.load_recording("moves.json", json.dumps(recording()).encode())
            app.choose("Forever")
            slider = next(c for c in app.children() if c["class"] == "msctls_trackbar32" and c["visible"])
            session.click(*app.centre(slider))
            session.key("End")
            app.wait(lambda s: s.child("20.00×") is not None, 10, "the speed at 20.00×")
            idle_mb = rss_mb(pid)
            mark = app.watch.mark()
            app.hotkey("F7")
            app.wait_status(r"Playing — pass \d+", timeout=d.COUNTDOWN_S + 10, mark=mark)
            # The window watch would only add its own traffic to what is measured.
            app.watch.stop()
            time.sleep(WARM_UP_S)
            began = time.monotonic()
            clicks0 = len(target.events("WM_LBUTTONDOWN"))
            while True:
                elapsed = time.monotonic() - began
                samples.append((elapsed, rss_mb(pid)))
                if elapsed >= args.seconds:
                    break
                time.sleep(min(30.0, args.seconds - elapsed))
            clicks = len(target.events("WM_LBUTTONDOWN")) - clicks0
            peak = app.process.peak_memory_mb()
            session.hold_key("F8", d.KEY_HOLD_S)
        finally:
            app.stop()
            target.stop()

    span = samples[-1][0] - samples[0][0]
    growth = samples[-1][1] - samples[0][1]
    inputs = clicks * INPUTS_PER_PASS
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    print(f"idle before the playback: {idle_mb:.1f} MB resident")
    print("resident set during the replay: " + ", ".join(f"{t:.0f} s {mb:.1f} MB" for t, mb in samples))
    print(f"over {span:.0f} s: {clicks} passes, about {inputs} inputs ({inputs / span:.0f} a second); "
          f"grew {growth:.1f} MB ({1048576 * growth / max(inputs, 1):.0f} bytes per input); peak {peak:.1f} MB")
    print(f"goal growth < {GOAL_GROWTH_MB:.0f} MB: {'met' if growth < GOAL_GROWTH_MB else 'not met'} "
          f"({growth / GOAL_GROWTH_MB:.2f}x the goal)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
