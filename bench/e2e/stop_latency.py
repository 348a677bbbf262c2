#!/usr/bin/env python3
"""F8 during a playback, end to end under Wine: from the moment before the key is sent (real X input
through xdotool) to the last input the playback sends, and to the status line's "Idle", over N presses;
beside them, the same key as a 1 ms GetAsyncKeyState loop and as raw keyboard input see it in another
program (key_probe.exe), measured the same way: the floor that no program reading the key can beat.

    python3 bench/e2e/stop_latency.py [--build BUILD_DIR] [--presses N] [--hold-ms MS]

The playback is a Forever replay of a click every 2 ms into key_probe's window; the last input is the
last button message that window received (its release at the stop included). The probe stamps on the
performance counter, which under Wine reads CLOCK_MONOTONIC_RAW, the clock this script reads before each
press; "Idle" is stamped when window_watch (looking every 5 ms) reports it. Prints figures, asserts
nothing.
"""

import json
import os
import random
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import app_driver as d  # noqa: E402
import harness as h  # noqa: E402
from figures import arguments, percentile, report  # noqa: E402

GOAL_P50_MS = 20.0
GOAL_P99_MS = 40.0
PROBE = (600, 150, 800, 600)
CLICK = (1000, 450)
F8 = 0x77


def clicks_recording(seconds: float = 1.0, step: float = 0.002) -> dict:
    events = []
    for i in range(int(seconds / step)):
        events.append([round(i * step, 4), "ld" if i % 2 == 0 else "lu", CLICK[0], CLICK[1], 0])
    return {"version": 1, "events": events}


def one_stop(app, probe, hold_s: float) -> dict:
    mark = app.watch.mark()
    app.hotkey("F7")
    app.wait_status(r"Playing — pass \d+", timeout=d.COUNTDOWN_S + 10, mark=mark)
    time.sleep(random.uniform(0.3, 0.7))  # any moment of the pass
    logged = len(probe.events())
    # "Idle" counts from here on: a snapshot from before the countdown shows it too.
    pressing = app.watch.mark()
    before_ms = d.clock_ms()
    before = time.monotonic()
    app.session.xdotool("keydown", "F8", "sleep", f"{hold_s:.3f}", "keyup", "F8")
    ended = lambda s: app.status_of(s) == "Idle" and s.main()["children"][3]["text"] == "▶ Play"
    try:
        idle = app.wait(ended, 10, "the playback to end", pressing)
    except h.HarnessError:
        # The press was lost: a long one ends the playback, and this press counts as missed.
        app.session.hold_key("F8", 0.3)
        app.wait(ended, 20, "the playback to end after a second press", pressing)
        return {"missed": True}
    # Whatever was still on its way has arrived by now.
    time.sleep(0.5)
    after = probe.events()[logged:]
    buttons = [e.ms for e in after if e.name.startswith("WM_") and "BUTTON" in e.name]
    first = lambda name: next((e.ms for e in after if e.name == name and e.x == F8), None)
    out = {"idle": 1000 * (idle.at - before)}
    if buttons:
        out["last_input"] = max(buttons) - before_ms
    for name in ("POLL_DOWN", "RAW_DOWN", "WM_KEYDOWN"):
        at = first(name)
        if at is not None:
            out[name] = at - before_ms
    return out


def main() -> int:
    def add(parser):
        parser.add_argument("--presses", type=int, default=30)
        parser.add_argument("--hold-ms", type=float, default=50.0, help="how long F8 is held (default 50)")

    args = arguments(__doc__, add)

    samples = []
    with h.Session("bench_stop_latency") as session:
        app = d.QuorvelApp.start(session)
        try:
            probe = d.start_key_probe(session, *PROBE)
            app.load_recording("clicks.json", json.dumps(clicks_recording()).encode())
            app.choose("Forever")
            for _ in range(args.presses):
                samples.append(one_stop(app, probe, args.hold_ms / 1000))
        finally:
            app.stop()

    column = lambda key: [s[key] for s in samples if key in s]
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; F8 held {args.hold_ms:.0f} ms")
    report("F8 -> last input of the playback", column("last_input"))
    report("F8 -> status line \"Idle\"", column("idle"))
    report("floor: F8 -> 1 ms GetAsyncKeyState loop", column("POLL_DOWN"))
    report("floor: F8 -> raw keyboard input", column("RAW_DOWN"))
    report("F8 -> WM_KEYDOWN in the program in front", column("WM_KEYDOWN"))
    # The program's own share, press by press: what the system took to deliver the key is left out.
    report("raw input seen -> last input (the program's share)",
           [s["last_input"] - s["RAW_DOWN"] for s in samples if "last_input" in s and "RAW_DOWN" in s])
    lost = sum(1 for s in samples if s.get("missed"))
    print(f"presses that did not stop the playback: {lost} of {len(samples)}")
    missed = sum(1 for s in samples if "POLL_DOWN" not in s and not s.get("missed"))
    print(f"presses the 1 ms poll did not see: {missed} of {len(samples) - lost}")
    last = column("last_input")
    if last:
        p50, p99 = percentile(last, 50), percentile(last, 99)
        print(f"goal F8 -> last input p50 <= {GOAL_P50_MS:.0f} ms and p99 <= {GOAL_P99_MS:.0f} ms: "
              f"{'met' if p50 <= GOAL_P50_MS and p99 <= GOAL_P99_MS else 'not met'} "
              f"(p50 {p50 / GOAL_P50_MS:.2f}x, p99 {p99 / GOAL_P99_MS:.2f}x the goal)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
