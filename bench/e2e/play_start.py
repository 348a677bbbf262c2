#!/usr/bin/env python3
"""What Play costs at its start under Wine: the memory a playback adds to a loaded recording of
EVENTS events (resident set loaded, and while playing: a few seconds into the playback, and its peak
from F7 on), and the delay from F7 to the countdown's first status, beside the same figures for a
recording of 1000 events, taken in the same run of the same program. Then what a Save of each adds
at its peak, beside the size of the file it writes (a second Save, so that the dialog's own
libraries are in memory already).

    python3 bench/e2e/play_start.py [--build BUILD_DIR] [--events 5000000] [--before EXE]

--before measures another Quorvel.exe (an older build) in the same run, after this one. The recording
is pointer moves 10 ms apart, away from the window, so that the playback sends little and clicks
nothing; it is stopped with F8. Prints figures, asserts nothing.
"""

import os
import re
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))

import app_driver as d  # noqa: E402
import harness as h  # noqa: E402
from figures import arguments  # noqa: E402
from replay_memory import rss_mb  # noqa: E402

GOAL_ADDED_MB = 1.0
SMALL = 1000
PLAYING_S = 3.0
LOAD_TIMEOUT_S = 600.0


def write_moves(path: Path, events: int) -> None:
    """A sound recording of `events` moves 10 ms apart over a small square at the desktop's lower right."""
    with open(path, "w", encoding="ascii") as f:
        f.write('{"version": 1, "events": [')
        for start in range(0, events, 100_000):
            f.write(", ".join(f'[{i / 100:.2f}, "mv", {1500 + i % 100}, {800 + i % 97}, 0]'
                              for i in range(start, min(events, start + 100_000))))
            if start + 100_000 < events:
                f.write(", ")
        f.write("]}")


def load(app: d.QuorvelApp, source: Path) -> None:
    shutil.copy(source, app.recordings / source.name)
    mark = app.watch.mark()
    app.use_file_dialog("Load", d.LOAD_TITLE, source.name)
    app.wait_status("Loaded " + re.escape(source.name), timeout=LOAD_TIMEOUT_S, mark=mark)


def reset_peak(pid: int) -> None:
    """From now on VmHWM is the peak since now (Linux's clear_refs)."""
    Path(f"/proc/{pid}/clear_refs").write_text("5")


def start_countdown(app: d.QuorvelApp) -> tuple[float, d.Snapshot]:
    """F7, and the ms from just before it is sent to the countdown's first status."""
    mark = app.watch.mark()
    sent = time.monotonic()
    app.hotkey("F7")
    counting = app.wait_status(re.escape(d.countdown(3)), timeout=60, mark=mark)
    return 1000 * (counting.at - sent), counting


def stop(app: d.QuorvelApp) -> None:
    mark = app.watch.mark()
    app.hotkey("F8")
    app.wait_stopped(mark, timeout=60)


def play(app: d.QuorvelApp) -> dict:
    """Plays the loaded recording: the delay to the countdown, the memory before and during, then F8."""
    pid = app.process.pid
    time.sleep(2.0)  # what the load freed has gone back
    loaded = rss_mb(pid)
    reset_peak(pid)
    delay, counting = start_countdown(app)
    app.wait_status(r"Playing — pass 1 of 1", timeout=d.COUNTDOWN_S + 60, mark=counting.index)
    time.sleep(PLAYING_S)
    playing = rss_mb(pid)
    peak = app.process.peak_memory_mb()
    stop(app)
    return {"delay_ms": delay, "loaded": loaded, "playing": playing, "peak": peak}


def save(app: d.QuorvelApp, name: str) -> tuple[float, float]:
    """Saves the recording as name: the MB its peak adds to the resident set before the dialog, and
    the MB of the file."""
    pid = app.process.pid
    before = rss_mb(pid)
    reset_peak(pid)
    mark = app.watch.mark()
    app.use_file_dialog("Save", d.SAVE_TITLE, name)
    app.wait_status("Saved " + re.escape(name), timeout=LOAD_TIMEOUT_S, mark=mark)
    added = app.process.peak_memory_mb() - before
    written = app.recordings / name
    size = written.stat().st_size / 1e6
    written.unlink()
    return added, size


def measure(session: h.Session, exe: Path, recordings: list[Path]) -> list[dict]:
    """play() of each recording in turn, in one run of exe."""
    app = d.QuorvelApp.start(session, exe=exe)
    results = []
    try:
        for source in recordings:
            began = time.monotonic()
            load(app, source)
            print(f"  {exe}: loaded {source.name} in {time.monotonic() - began:.1f} s", flush=True)
            result = play(app)
            save(app, "warm-" + source.name)
            result["save_adds"], result["file_mb"] = save(app, "saved-" + source.name)
            results.append(result)
            (app.recordings / source.name).unlink()
    finally:
        app.stop()
    return results


def main() -> int:
    args = arguments(__doc__, lambda p: (
        p.add_argument("--events", type=int, default=5_000_000),
        p.add_argument("--before", help="another Quorvel.exe to measure in the same run")))
    with h.Session("bench_play_start") as session:
        small, large = session.artifacts / f"moves-{SMALL}.json", session.artifacts / f"moves-{args.events}.json"
        write_moves(small, SMALL)
        write_moves(large, args.events)
        builds = [("this build", session.build / "Quorvel.exe")]
        if args.before:
            builds.append(("before", Path(args.before).resolve()))
        try:
            results = [(name, *measure(session, exe, [small, large])) for name, exe in builds]
            size_mb = large.stat().st_size / 1e6
        finally:
            large.unlink(missing_ok=True)

    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; {args.events} events "
          f"({size_mb:.0f} MB of file) beside {SMALL}")
    for name, few, many in results:
        print(f"{name}:")
        for n, r in ((args.events, many), (SMALL, few)):
            print(f"  {n:>8} events: resident set loaded {r['loaded']:6.1f} MB, {PLAYING_S:.0f} s into the playback "
                  f"{r['playing']:6.1f} MB, peak from F7 on {r['peak']:6.1f} MB (adds {r['peak'] - r['loaded']:+.1f} MB); "
                  f"F7 to the countdown {r['delay_ms']:4.0f} ms")
        for n, r in ((args.events, many), (SMALL, few)):
            print(f"  {n:>8} events: a Save adds {r['save_adds']:+6.1f} MB at its peak for a file of {r['file_mb']:6.1f} MB")
        added = (many["peak"] - many["loaded"]) - (few["peak"] - few["loaded"])
        print(f"  {args.events} events beside {SMALL}: the playback adds {added:+.1f} MB more, "
              f"the countdown starts {many['delay_ms'] - few['delay_ms']:+.0f} ms later")
    _, few, many = results[0]
    added = many["peak"] - many["loaded"]
    print(f"goal: a playback adds <= {GOAL_ADDED_MB:.0f} MB at its peak: {'met' if added <= GOAL_ADDED_MB else 'not met'} "
          f"({added / GOAL_ADDED_MB:.2f}x the goal)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
