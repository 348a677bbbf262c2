#!/usr/bin/env python3
"""Hotkey to command, end to end: from F6 going down (real X input through xdotool) to Quorvel's status
line changing, over about 30 presses, with two references measured the same way:
- a click on the Record button to the same change (the window's own path, without poller or tick), and
  a click on Clear (a command that starts or stops no thread);
- a click to a plain window's log line (what the X server, Wine and this measurement cost by themselves).

    python3 bench/e2e/hotkey_latency.py [--build BUILD_DIR] [--presses N]

Prints figures, asserts nothing. Each figure starts before the input is sent (xdotool returns some
milliseconds after the input arrived) and ends when this process sees window_watch's line (it looks every
5 ms) or the plain window's log line (polled every millisecond), so it includes that much of the
measurement itself. bench/e2e/stop_latency.py measures F8 during a playback.
"""

import argparse
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import app_driver as d  # noqa: E402
import harness as h  # noqa: E402
from figures import percentile, report  # noqa: E402

GOAL_P99_MS = 80.0


def status_after(app, mark, old):
    return app.wait(lambda s: app.status_of(s) not in (None, old), 10, "a new status line", mark)


def hotkey_latencies(app, presses):
    out = {"record": [], "stop": []}
    for i in range(presses):
        old = app.status
        mark = app.watch.mark()
        # Before the key is sent: xdotool returns only some milliseconds after the key has arrived.
        down = time.monotonic()
        app.session.key_down("F6")
        changed = status_after(app, mark, old)
        app.session.key_up("F6")
        out["record" if i % 2 == 0 else "stop"].append(1000 * (changed.at - down))
        time.sleep(0.15)
    return out


def click_latencies(app, rounds):
    """Record, Record again and Clear, each clicked and timed from the release (the button acts on it)."""
    s = app.session
    out = {"record": [], "stop": [], "clear": []}
    for _ in range(rounds):
        for name, control in (("record", app.record_button), ("stop", app.record_button),
                              ("clear", lambda: app.button("Clear"))):
            s.move(*app.centre(control()))
            old = app.status
            mark = app.watch.mark()
            s.down(h.LEFT)
            up = time.monotonic()
            s.up(h.LEFT)
            changed = status_after(app, mark, old)
            out[name].append(1000 * (changed.at - up))
            time.sleep(0.15)
    return out


def plain_window_latencies(session, clicks):
    target = session.start_click_target(900, 300, 400, 300)
    out = []
    try:
        for i in range(clicks):
            session.move(1000 + 10 * i, 400)
            before = len(target.events("WM_LBUTTONDOWN"))
            down = time.monotonic()
            session.down(h.LEFT)
            while len(target.events("WM_LBUTTONDOWN")) <= before:
                time.sleep(0.001)
            out.append(1000 * (time.monotonic() - down))
            session.up(h.LEFT)
            time.sleep(0.1)
    finally:
        target.stop()
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="Windows build folder (default build/windows)")
    parser.add_argument("--presses", type=int, default=30)
    args = parser.parse_args()
    if args.build:
        os.environ["QUORVEL_BUILD_WIN"] = str(Path(args.build).resolve())

    with h.Session("bench_hotkey_latency") as session:
        app = d.QuorvelApp.start(session)
        try:
            keys = hotkey_latencies(app, args.presses)
            clicks = click_latencies(app, 10)
            app.ensure_idle()
        finally:
            app.stop()
        plain = plain_window_latencies(session, 10)

    both = keys["record"] + keys["stop"]
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    report("F6 down -> status line (all)", both)
    report("F6 down -> status line (start recording)", keys["record"])
    report("F6 down -> status line (stop recording)", keys["stop"])
    report("click on Record -> status line (start)", clicks["record"])
    report("click on Record -> status line (stop)", clicks["stop"])
    report("click on Clear -> status line", clicks["clear"])
    report("reference: click -> plain window's message", plain)
    p99 = percentile(both, 99)
    print(f"goal p99 <= {GOAL_P99_MS:.0f} ms: {'met' if p99 <= GOAL_P99_MS else 'not met'} "
          f"(p99 {p99:.1f} ms, {p99 / GOAL_P99_MS:.2f}x the goal); "
          f"hotkey p50 over Record button p50: "
          f"{statistics.median(both) / statistics.median(clicks['record'] + clicks['stop']):.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
