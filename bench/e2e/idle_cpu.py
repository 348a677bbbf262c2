#!/usr/bin/env python3
"""CPU time Quorvel.exe takes while it sits idle under Wine, and while it records with the mouse still:
the process's time on a CPU (all its threads, from /proc/PID/task/*/schedstat) over the measured span,
as a share of one core; the prefix's wineserver is shown beside it, since the key-state polls are
answered there.

    python3 bench/e2e/idle_cpu.py [--build BUILD_DIR] [--seconds S]

Prints figures, asserts nothing. Nothing else runs in the session while it measures: the window watch
is ended first, and the pointer stays still.
"""

import argparse
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

import app_driver as d  # noqa: E402
import harness as h  # noqa: E402

GOAL_PERCENT = 0.2


def cpu_ns(pid: int) -> int:
    """Nanoseconds on a CPU so far, summed over every thread of the process (ended threads included
    through the process's own counters would be lost, so threads are read while they live)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def per_thread_ns(pid: int) -> dict[int, int]:
    out = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            out[int(task.name)] = int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return out


def ticks(pid: int) -> int:
    """utime + stime of the whole process, in clock ticks (includes ended threads)."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wineserver_pid(prefix: Path) -> int | None:
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            if "wineserver" not in (proc / "comm").read_text():
                continue
            env = (proc / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() in env:
            return int(proc.name)
    return None


def measure(pid: int, server: int | None, seconds: float) -> dict:
    hz = os.sysconf("SC_CLK_TCK")
    start = time.monotonic()
    ns0, t0, th0 = cpu_ns(pid), ticks(pid), per_thread_ns(pid)
    s0 = ticks(server) if server else 0
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    ns1, t1, th1 = cpu_ns(pid), ticks(pid), per_thread_ns(pid)
    s1 = ticks(server) if server else 0
    return {
        # The first thread is the window's; the others start later (the hotkey poller first).
        "per_thread": [100.0 * (th1[t] - th0.get(t, 0)) / 1e9 / elapsed for t in sorted(th1)],
        "app_sched": 100.0 * (ns1 - ns0) / 1e9 / elapsed,
        "app_ticks": 100.0 * (t1 - t0) / hz / elapsed,
        "server": 100.0 * (s1 - s0) / hz / elapsed if server else float("nan"),
        "threads": len(list(Path(f"/proc/{pid}/task").iterdir())),
    }


def show(name: str, m: dict) -> None:
    print(f"{name:<30} app {m['app_sched']:6.3f} % of a core (schedstat), {m['app_ticks']:6.3f} % (stat ticks); "
          f"wineserver {m['server']:6.3f} %; {m['threads']} threads: "
          + ", ".join(f"{p:.3f} %" for p in m["per_thread"]))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="Windows build folder (default build/windows)")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    if args.build:
        os.environ["QUORVEL_BUILD_WIN"] = str(Path(args.build).resolve())

    with h.Session("bench_idle_cpu") as session:
        app = d.QuorvelApp.start(session)
        try:
            pid = app.process.pid
            comm = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            server = wineserver_pid(session.prefix)
            session.move(1500, 900)
            app.watch.stop()
            time.sleep(2.0)  # start-up's last paints and allocations settle
            idle = measure(pid, server, args.seconds)
            session.hold_key("F6", d.KEY_HOLD_S)
            time.sleep(1.0)
            recording = measure(pid, server, args.seconds)
            session.hold_key("F6", d.KEY_HOLD_S)
            time.sleep(1.0)
            alone = measure(server, None, args.seconds) if server else None
        finally:
            app.stop()
        if server:
            # The wineserver with nobody polling it, for reference.
            time.sleep(1.0)
            quiet = measure(server, None, args.seconds)

    print(f"process {pid}: {comm.strip()}")
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores; {args.seconds:.0f} s each")
    show("idle", idle)
    show("recording, mouse still", recording)
    if server:
        print(f"{'wineserver, app idle again':<30} {alone['app_sched']:6.3f} % of a core")
        print(f"{'wineserver, app ended':<30} {quiet['app_sched']:6.3f} % of a core")
    print(f"goal idle <= {GOAL_PERCENT} % of a core: {'met' if idle['app_sched'] <= GOAL_PERCENT else 'not met'} "
          f"({idle['app_sched'] / GOAL_PERCENT:.2f}x the goal)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
