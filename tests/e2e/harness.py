"""End-to-end harness: Quorvel.exe and helper programs in a Wine desktop on a private Xvfb, driven by xdotool.

A Session owns everything it starts: an Xvfb on a free display, a 1920x1080 Wine desktop in the build's
private prefix, and the Windows programs started in it. Each is ended by its own process id when the
session closes (and the prefix's wineserver is killed), also when a test fails or the run is interrupted.
A TwoMonitorSession does the same with two monitors, the primary on the right, on a private Xorg.

    with Session("my_case") as s:
        app = s.start_app()
        win = s.wait_window("Quorvel")
        s.click(*win.centre)
        shot = s.screenshot("after_click")
        assert shot.pixel(win.client[0] + 5, win.client[1] + 5) == "#041A34"

Coordinates, of input and of screenshots alike, are Windows virtual-desktop pixels, as the programs see them.

Python 3 standard library only. Needs wine, Xvfb, xdotool and ImageMagick's import; a TwoMonitorSession also
Xorg with the dummy video driver, run as root.
"""

from __future__ import annotations

import atexit
import contextlib
import fcntl
import functools
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import unittest
import time
import weakref
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Iterable, Optional, TypeVar

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "scripts"
WIDTH, HEIGHT = 1920, 1080
APP_TITLE = "Quorvel"

# xdotool's button numbers: wheel steps are presses of 4 (away from the user) and 5 (towards).
LEFT, MIDDLE, RIGHT, WHEEL_UP, WHEEL_DOWN, X1, X2 = 1, 2, 3, 4, 5, 8, 9

T = TypeVar("T")


class HarnessError(AssertionError):
    """A condition the harness waited for did not come; it is a test failure, not a crash."""


def build_dir() -> Path:
    """The Windows build folder: QUORVEL_BUILD_WIN, else the windows preset's."""
    env = os.environ.get("QUORVEL_BUILD_WIN")
    return Path(env).resolve() if env else ROOT / "build" / "windows"


def wait_until(condition: Callable[[], T], timeout: float, what: str, interval: float = 0.05) -> T:
    """Polls condition until it returns something truthy, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def win_path(path: Path | str) -> str:
    """A Unix path as Windows programs see it: Wine maps / to drive Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


@dataclass
class Image:
    """A screenshot as 24-bit RGB, read from ImageMagick's PPM output; origin is the virtual-desktop
    point of its top-left pixel, and pixel() and count() take virtual-desktop points."""

    width: int
    height: int
    data: bytes
    path: Optional[Path] = None
    origin: tuple[int, int] = (0, 0)

    def pixel(self, x: int, y: int) -> str:
        """Colour at (x, y) as "#RRGGBB", upper case, as the theme writes colours."""
        x, y = x - self.origin[0], y - self.origin[1]
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) of the screenshot outside {self.width}x{self.height}")
        i = 3 * (y * self.width + x)
        return "#%02X%02X%02X" % (self.data[i], self.data[i + 1], self.data[i + 2])

    def count(self, colour: str, rect: tuple[int, int, int, int]) -> int:
        """How many pixels inside rect (left, top, right, bottom; right and bottom exclusive) have colour."""
        want = bytes.fromhex(colour.lstrip("#"))
        ox, oy = self.origin
        left, top, right, bottom = rect[0] - ox, rect[1] - oy, rect[2] - ox, rect[3] - oy
        n = 0
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.data[3 * (y * self.width) : 3 * ((y + 1) * self.width)]
            for x in range(max(left, 0), min(right, self.width)):
                if row[3 * x : 3 * x + 3] == want:
                    n += 1
        return n

    @staticmethod
    def from_ppm(raw: bytes, path: Optional[Path] = None, origin: tuple[int, int] = (0, 0)) -> "Image":
        # P6 header: magic, width, height, maxval, each followed by whitespace; comments start with #.
        fields: list[bytes] = []
        pos = 0
        while len(fields) < 4:
            while raw[pos : pos + 1].isspace():
                pos += 1
            if raw[pos : pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end : end + 1].isspace():
                end += 1
            fields.append(raw[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise HarnessError(f"unexpected screenshot format {fields[0]!r} maxval {fields[3]!r}")
        width, height = int(fields[1]), int(fields[2])
        pos += 1
        return Image(width, height, raw[pos : pos + 3 * width * height], path, origin)


@dataclass
class Window:
    """A top-level window as wintext.exe reports it; rects are (left, top, right, bottom) on screen."""

    title: str
    hwnd: int
    pid: int
    visible: bool
    foreground: bool
    iconic: bool
    rect: tuple[int, int, int, int]
    client: tuple[int, int, int, int]
    close_box: Optional[tuple[int, int]]
    children: list[dict] = field(default_factory=list)

    @property
    def centre(self) -> tuple[int, int]:
        return ((self.client[0] + self.client[2]) // 2, (self.client[1] + self.client[3]) // 2)

    def texts(self) -> list[str]:
        """The texts of all child windows, in window order."""
        return [c["text"] for c in self.children]

    def child_with_text(self, pattern: str) -> Optional[dict]:
        """The first child whose text matches the regular expression pattern."""
        for c in self.children:
            if re.search(pattern, c["text"]):
                return c
        return None

    @staticmethod
    def from_json(d: dict) -> "Window":
        return Window(
            title=d["title"],
            hwnd=d["hwnd"],
            pid=d["pid"],
            visible=d["visible"],
            foreground=d["foreground"],
            iconic=d["iconic"],
            rect=tuple(d["rect"]),
            client=tuple(d["client"]),
            close_box=tuple(d["close"]) if d["close"] else None,
            children=d["children"],
        )


@dataclass
class LogEvent:
    """One line of click_target's or hook_probe's log."""

    ms: float
    name: str
    args: list[str]

    @property
    def x(self) -> int:
        return int(self.args[0])

    @property
    def y(self) -> int:
        return int(self.args[1])


class WinProcess:
    """A Windows program started in the session's desktop."""

    def __init__(self, session: "Session", name: str, popen: subprocess.Popen, stdout: Path):
        self.session = session
        self.name = name
        self.popen = popen
        self.stdout = stdout

    @property
    def pid(self) -> int:
        return self.popen.pid

    def running(self) -> bool:
        return self.popen.poll() is None

    def wait_exit(self, timeout: float) -> int:
        """Waits for the program to end by itself; returns its exit code."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self.name} still running after {timeout:.1f} s") from None

    def output(self) -> str:
        return self.stdout.read_text(errors="replace") if self.stdout.exists() else ""

    def peak_memory_mb(self) -> float:
        """The most memory the running program has held so far (its peak resident set), in MiB. Under
        Wine the program is the very process started (the launcher execs into it)."""
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
        raise HarnessError(f"no peak memory in /proc/{self.pid}/status")

    def stop(self) -> None:
        _end(self.popen)


class LoggingProcess(WinProcess):
    """A helper program (click_target, hook_probe) that writes a line log."""

    def __init__(self, session: "Session", name: str, popen: subprocess.Popen, stdout: Path, log: Path):
        super().__init__(session, name, popen, stdout)
        self.log = log

    def events(self, *names: str) -> list[LogEvent]:
        """Log lines so far, only those named if names are given."""
        out = []
        if not self.log.exists():
            return out
        # The last piece may be a line still being written: only whole lines count.
        for line in self.log.read_text(errors="replace").split("\n")[:-1]:
            parts = line.split()
            if len(parts) < 2:
                continue
            try:
                ms = float(parts[0])
            except ValueError:
                continue
            if not names or parts[1] in names:
                out.append(LogEvent(ms, parts[1], parts[2:]))
        return out

    def wait_event(self, name: str, timeout: float = 10.0, count: int = 1) -> list[LogEvent]:
        """Waits until the log holds at least count lines named name; returns them."""
        return wait_until(
            lambda: (lambda evs: evs if len(evs) >= count else None)(self.events(name)),
            timeout,
            f"{count} x {name} in {self.log.name}",
        )

    def button_events(self) -> list[LogEvent]:
        return [e for e in self.events() if e.name.startswith("WM_") and e.name != "WM_MOUSEMOVE"]


def _end(popen: subprocess.Popen, grace: float = 3.0) -> None:
    """Ends one process by its id: TERM, then KILL if it lingers."""
    if popen.poll() is not None:
        return
    try:
        popen.terminate()
        popen.wait(grace)
    except subprocess.TimeoutExpired:
        popen.kill()
        popen.wait(grace)
    except ProcessLookupError:
        pass


# Every Wine program starts through it: see there for why.
WINE = str(SCRIPTS / "wine-exec")

# A runaway program fails alone (out of memory) instead of calling the OOM killer onto the machine.
VMEM_LIMIT = 8 << 30


def _limit_memory() -> None:
    resource.setrlimit(resource.RLIMIT_AS, (VMEM_LIMIT, VMEM_LIMIT))


_live_sessions: "weakref.WeakSet[Session]" = weakref.WeakSet()


def _close_all(*_args) -> None:
    for s in list(_live_sessions):
        s.close()


atexit.register(_close_all)


def _on_signal(signum, _frame):
    _close_all()
    # Not SystemExit: unittest would take it for the failure of the case in progress and go on with the
    # next one, so a TERM would never end the run.
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


for _sig in (signal.SIGTERM, signal.SIGHUP):
    signal.signal(_sig, _on_signal)


class Session:
    """One private X display with a Wine desktop, and everything started in it."""

    # The virtual-desktop point of the X screen's top-left pixel: xdotool and screenshots work in X
    # coordinates, the programs and the tests in Windows ones.
    ORIGIN = (0, 0)
    # Options of scripts/wine-prefix for this kind of session's prefix.
    PREFIX_OPTIONS: tuple[str, ...] = ()

    def __init__(self, name: str, build: Optional[Path] = None):
        self.name = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        self.build = Path(build) if build else build_dir()
        self.prefix = self._prefix_path()
        self.artifacts = self.build / "e2e-artifacts" / self.name
        self.display: Optional[str] = None
        self.env: dict[str, str] = {}
        self.started_at = 0.0
        self.desktop_ready_s: Optional[float] = None
        self._x_server: Optional[subprocess.Popen] = None
        self._desktop: Optional[subprocess.Popen] = None
        self._procs: list[WinProcess] = []
        self._lock_file = None
        self._closed = False
        self._shots = 0

    # --- life cycle -------------------------------------------------------------------------------

    def __enter__(self) -> "Session":
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def start(self) -> None:
        self.started_at = time.monotonic()
        _live_sessions.add(self)
        if self.artifacts.exists():
            shutil.rmtree(self.artifacts)
        self.artifacts.mkdir(parents=True)
        subprocess.run([str(SCRIPTS / "wine-prefix"), *self.PREFIX_OPTIONS, str(self.prefix)], check=True)
        # One user of the prefix at a time: its wineserver belongs to one display.
        for other in _live_sessions:
            if other is not self and other.prefix == self.prefix and other._lock_file is not None:
                raise HarnessError(f"session {other.name} still holds {self.prefix}: close it first")
        self._lock_file = open(str(self.prefix) + ".busy", "w")
        wait_until(self._try_lock, 900, f"{self.prefix} to be free of other runs", interval=0.5)

        self._start_display()
        self.env = dict(os.environ)
        self.env.update(
            DISPLAY=self.display,
            WINEPREFIX=str(self.prefix),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
        )
        self.env.pop("WAYLAND_DISPLAY", None)
        # A server left over from an earlier run would still be bound to that run's display.
        self._wineserver("-k")
        self._wineserver("-w")
        self._start_desktop()
        self.desktop_ready_s = time.monotonic() - self.started_at

    def close(self) -> None:
        if self._closed:
            return
        self._closed = True
        for p in reversed(self._procs):
            p.stop()
        if self.env:
            self._wineserver("-k")
            self._wineserver("-w")
        if self._desktop is not None:
            _end(self._desktop)
        if self._x_server is not None:
            _end(self._x_server)
        if self._lock_file is not None:
            self._lock_file.close()
        _live_sessions.discard(self)

    def _try_lock(self) -> bool:
        try:
            fcntl.flock(self._lock_file, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def _prefix_path(self) -> Path:
        return Path(os.environ.get("QUORVEL_WINEPREFIX", self.build / "wineprefix"))

    def _start_display(self) -> None:
        self._start_x_server(["Xvfb", "-screen", "0", f"{WIDTH}x{HEIGHT}x24"])

    def _start_desktop(self) -> None:
        self._desktop = subprocess.Popen(
            [WINE, "explorer", f"/desktop=Default,{WIDTH}x{HEIGHT}"],
            env=self.env,
            preexec_fn=_limit_memory,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        wait_until(self._desktop_window, 60, "the Wine desktop window", interval=0.1)

    def _start_x_server(self, command: list[str], output: Optional[Path] = None, timeout: float = 20) -> None:
        """Starts an X server on a display it picks itself, and waits until it says which, which it does
        once it takes clients."""
        read_fd, write_fd = os.pipe()
        out = open(output, "wb") if output else subprocess.DEVNULL
        try:
            self._x_server = subprocess.Popen(
                [*command, "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,),
                stdin=subprocess.DEVNULL,
                stdout=out,
                stderr=subprocess.STDOUT if output else subprocess.DEVNULL,
            )
        finally:
            os.close(write_fd)
            if output:
                out.close()
        number = b""
        deadline = time.monotonic() + timeout
        with os.fdopen(read_fd, "rb") as r:
            os.set_blocking(read_fd, False)
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self._x_server.poll() is not None:
                    raise HarnessError(f"{command[0]} did not start" + (f"; see {output}" if output else ""))
                chunk = r.read()
                if chunk:
                    number += chunk
                else:
                    time.sleep(0.02)
        self.display = ":" + number.decode().strip()

    def _wineserver(self, flag: str) -> None:
        subprocess.run(["wineserver", flag], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)

    def _desktop_window(self) -> bool:
        r = subprocess.run(["xdotool", "search", "--name", "Wine desktop"], env=self.env,
                           capture_output=True, text=True)
        return r.returncode == 0 and r.stdout.strip() != ""

    # --- programs ---------------------------------------------------------------------------------

    def start_program(self, exe: Path | str, *args: str, name: Optional[str] = None,
                      cwd: Optional[Path] = None) -> WinProcess:
        """Starts a Windows program in the desktop; its stdout and stderr go to a file in the artifacts."""
        exe = Path(exe)
        name = name or exe.stem
        out = self.artifacts / f"{name}-{len(self._procs)}.out"
        with open(out, "wb") as f:
            popen = subprocess.Popen([WINE, str(exe), *args], env=self.env, cwd=str(cwd or exe.parent),
                                     preexec_fn=_limit_memory,
                                     stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT)
        p = WinProcess(self, name, popen, out)
        self._procs.append(p)
        return p

    def start_app(self, exe: Optional[Path] = None) -> WinProcess:
        """Starts Quorvel.exe (or exe, another build of it) from a copy in the artifacts, so its recordings
        folder is fresh each time."""
        src = exe or self.build / "Quorvel.exe"
        if not src.exists():
            raise HarnessError(f"{src} is not built")
        app_dir = self.artifacts / "app"
        app_dir.mkdir(exist_ok=True)
        shutil.copy2(src, app_dir / "Quorvel.exe")
        return self.start_program(app_dir / "Quorvel.exe", name="Quorvel")

    def tool(self, name: str) -> Path:
        path = self.build / f"{name}.exe"
        if not path.exists():
            raise HarnessError(f"{path} is not built")
        return path

    def start_click_target(self, x: int, y: int, w: int, h: int, *, title: str = "click_target",
                           colour: str = "#FF00FF", topmost: bool = False, moves: bool = False,
                           dblclks: bool = False, timeout: float = 20.0) -> LoggingProcess:
        """Opens a click target at (x, y) of w x h and waits until it is on screen; with dblclks its window
        class has CS_DBLCLKS, so it receives the second press of a double-click as WM_*BUTTONDBLCLK."""
        log = self.artifacts / f"{title}-{len(self._procs)}.log"
        args = [str(x), str(y), str(w), str(h), win_path(log), "--title", title, "--color", colour.lstrip("#")]
        if topmost:
            args.append("--topmost")
        if moves:
            args.append("--moves")
        if dblclks:
            args.append("--dblclks")
        p = self._start_logging(self.tool("click_target"), args, log, title)
        p.wait_event("READY", timeout)
        wait_until(lambda: self.screenshot(save=False).pixel(x + w // 2, y + h // 2) == colour.upper(), timeout,
                   f"{title} painted at ({x}, {y})", interval=0.1)
        return p

    def start_hook_probe(self, seconds: float = 60.0, timeout: float = 20.0) -> LoggingProcess:
        """Starts hook_probe (a WH_MOUSE_LL hook that logs what it sees) and waits until its hook is in."""
        log = self.artifacts / f"hook_probe-{len(self._procs)}.log"
        p = self._start_logging(self.tool("hook_probe"), [win_path(log), str(seconds)], log, "hook_probe")
        p.wait_event("READY", timeout)
        return p

    def _start_logging(self, exe: Path, args: list[str], log: Path, name: str) -> LoggingProcess:
        out = self.artifacts / f"{name}-{len(self._procs)}.out"
        with open(out, "wb") as f:
            popen = subprocess.Popen([WINE, str(exe), *args], env=self.env, cwd=str(self.artifacts),
                                     preexec_fn=_limit_memory,
                                     stdin=subprocess.DEVNULL, stdout=f, stderr=subprocess.STDOUT)
        p = LoggingProcess(self, name, popen, out, log)
        self._procs.append(p)
        return p

    # --- windows ----------------------------------------------------------------------------------

    def _wintext(self, *args: str, timeout: float = 60.0) -> subprocess.CompletedProcess:
        return subprocess.run([WINE, str(self.tool("wintext")), *args], env=self.env, cwd=str(self.artifacts),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def window(self, title: str) -> Optional[Window]:
        """The top-level window with exactly this title, or None."""
        r = self._wintext(title)
        if r.returncode != 0:
            return None
        return Window.from_json(json.loads(r.stdout.decode("utf-8").splitlines()[0]))

    def wait_window(self, title: str, timeout: float = 30.0,
                    condition: Callable[[Window], bool] = lambda w: w.visible,
                    owner: Optional[WinProcess] = None) -> Window:
        """Waits until the window exists and condition holds for it (by default: it is visible).
        With owner given, fails at once when that program ends first."""
        def found():
            w = self.window(title)
            if w is not None and condition(w):
                return w
            if owner is not None and not owner.running():
                raise HarnessError(f"{owner.name} ended with exit code {owner.popen.returncode} "
                                   f"before window {title!r} was there")
            return None

        return wait_until(found, timeout, f"window {title!r}", interval=0.2)

    def wait_settled_window(self, title: str, timeout: float = 30.0, settle: float = 0.5,
                            owner: Optional[WinProcess] = None) -> Window:
        """Waits until the window is visible and its rect has stayed the same for settle seconds, so that
        sizing done after the first show is over."""
        last = self.wait_window(title, timeout, owner=owner)
        since = time.monotonic()
        deadline = since + timeout

        def settled():
            nonlocal last, since
            w = self.wait_window(title, max(deadline - time.monotonic(), 0.1), owner=owner)
            if (w.rect, w.client) != (last.rect, last.client):
                last, since = w, time.monotonic()
                return None
            return w if time.monotonic() - since >= settle else None

        return wait_until(settled, timeout, f"window {title!r} to keep its size", interval=0.1)

    def wait_no_window(self, title: str, timeout: float = 15.0) -> None:
        wait_until(lambda: self.window(title) is None, timeout, f"window {title!r} to go", interval=0.2)

    def move_window(self, title: str, x: int, y: int) -> None:
        """Puts the window's top-left corner at (x, y), as a window manager would after a drag; where
        there is none, Wine's own move loop does not follow xdotool's drag of the caption."""
        if self._wintext("--move", str(x), str(y), title).returncode != 0:
            raise HarnessError(f"could not move window {title!r}")

    def minimize_window(self, title: str) -> None:
        """Minimises the window as its caption's minimise box would."""
        if self._wintext("--minimize", title).returncode != 0:
            raise HarnessError(f"could not minimise window {title!r}")

    def post_close(self, title: str) -> bool:
        """Posts WM_CLOSE to the window, as the system would for a close request."""
        return self._wintext("--close", title).returncode == 0

    def list_windows(self) -> list[dict]:
        r = self._wintext("--list")
        return [json.loads(line) for line in r.stdout.decode("utf-8").splitlines() if line.strip()]

    # --- input (real X events through xdotool) ----------------------------------------------------

    def xdotool(self, *args: str) -> str:
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise HarnessError(f"xdotool {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def _mousemove(self, x: int, y: int) -> None:
        self.xdotool("mousemove", str(x - self.ORIGIN[0]), str(y - self.ORIGIN[1]))

    def move(self, x: int, y: int) -> None:
        # Not --sync: it waits for a motion event, which never comes when the pointer is already there.
        self._mousemove(x, y)
        wait_until(lambda: self.pointer() == (x, y), 5, f"the pointer at ({x}, {y})", interval=0.01)

    def path(self, points: Iterable[tuple[int, int]], step_delay: float = 0.01) -> None:
        """Moves through each point in turn, pausing step_delay between them, as a hand would."""
        for x, y in points:
            self._mousemove(x, y)
            time.sleep(step_delay)

    def down(self, button: int = LEFT) -> None:
        self.xdotool("mousedown", str(button))

    def up(self, button: int = LEFT) -> None:
        self.xdotool("mouseup", str(button))

    def click(self, x: Optional[int] = None, y: Optional[int] = None, button: int = LEFT) -> None:
        if x is not None and y is not None:
            self.move(x, y)
        self.xdotool("click", str(button))

    def wheel(self, steps: int) -> None:
        """Positive steps turn the wheel away from the user (WM_MOUSEWHEEL +120 each)."""
        if steps:
            self.xdotool("click", "--repeat", str(abs(steps)), "--delay", "30",
                         str(WHEEL_UP if steps > 0 else WHEEL_DOWN))

    def key(self, *keys: str) -> None:
        """Presses and releases each key (xdotool names: F6, Escape, alt+F4 ...)."""
        self.xdotool("key", *keys)

    def key_down(self, key: str) -> None:
        self.xdotool("keydown", key)

    def key_up(self, key: str) -> None:
        self.xdotool("keyup", key)

    def hold_key(self, key: str, seconds: float) -> None:
        self.key_down(key)
        try:
            time.sleep(seconds)
        finally:
            self.key_up(key)

    def pointer(self) -> tuple[int, int]:
        """Where the pointer is, in virtual-desktop pixels."""
        x, y = self.pointer_on_x_screen()
        return x + self.ORIGIN[0], y + self.ORIGIN[1]

    def pointer_on_x_screen(self) -> tuple[int, int]:
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    # --- screen -----------------------------------------------------------------------------------

    def screenshot(self, name: Optional[str] = None, save: bool = True) -> Image:
        """The whole screen now; saved as PNG in the artifacts unless save is False."""
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                           capture_output=True, timeout=30)
        if r.returncode != 0:
            raise HarnessError(f"screenshot failed: {r.stderr.decode(errors='replace').strip()}")
        path = None
        if save:
            self._shots += 1
            path = self.artifacts / f"{self._shots:02d}-{name or 'screen'}.png"
            subprocess.run(["convert", "ppm:-", str(path)], input=r.stdout, check=True, timeout=30)
        return Image.from_ppm(r.stdout, path, self.ORIGIN)


# Two dummy screens, one X screen over both through Xinerama. AutoAddDevices off: no input devices from
# udev, as xdotool's XTEST devices are all the input there is.
_XORG_SCREEN = """
Section "Device"
    Identifier "card{n}"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor{n}"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen{n}"
    Device "card{n}"
    Monitor "monitor{n}"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1920x1080"
        Virtual 1920 1080
    EndSubSection
EndSection
"""
_XORG_CONF = """
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
{screens}
Section "ServerLayout"
    Identifier "layout"
    Screen 0 "screen0"
    Screen 1 "screen1" RightOf "screen0"
    Option "Xinerama" "on"
EndSection
"""


class TwoMonitorSession(Session):
    """Two 1920x1080 monitors side by side, the primary on the right, as Windows programs see them: the
    left one at (-1920, 0), the virtual desktop (-1920, 0) 3840x1080. An Xorg with the dummy video driver
    shows them as one X screen of 3840x1080 (Xinerama), and a prefix of its own (scripts/wine-prefix
    --two-monitors) has no Wine desktop, which would show only one: each program's windows are plain X
    windows there, without a window manager."""

    ORIGIN = (-WIDTH, 0)
    PREFIX_OPTIONS = ("--two-monitors",)
    PRIMARY = (0, 0, WIDTH, HEIGHT)
    LEFT = (-WIDTH, 0, 0, HEIGHT)

    def _prefix_path(self) -> Path:
        return self.build / "wineprefix-two-monitors"

    def _start_display(self) -> None:
        conf = self.artifacts / "xorg.conf"
        screens = "".join(_XORG_SCREEN.format(n=n) for n in (0, 1))
        conf.write_text(_XORG_CONF.format(screens=screens))
        # Root in a container has no console of its own: no VT switching, the VT shared with whoever
        # has it, and the log beside the other artifacts instead of /var/log.
        self._start_x_server(["Xorg", "-config", str(conf), "-logfile", str(self.artifacts / "xorg.log"),
                              "-novtswitch", "-sharevts"], output=self.artifacts / "xorg.out", timeout=60)

    def _start_desktop(self) -> None:
        # Without a Wine desktop each program opens its windows straight on the X screen.
        pass

    def monitor_of(self, rect: tuple[int, int, int, int]) -> Optional[tuple[int, int, int, int]]:
        """The monitor that holds the whole rect, or None when it lies across both or off them."""
        for m in (self.LEFT, self.PRIMARY):
            if m[0] <= rect[0] and rect[2] <= m[2] and m[1] <= rect[1] and rect[3] <= m[3]:
                return m
        return None


def expected_failure_in_steps(test: Callable) -> Callable:
    """Like unittest.expectedFailure, but only a step inside `with self.expected_failure():` may fail as
    expected; a failure anywhere else in the case fails the run as usual. unittest knows expected
    failures of whole cases only, so this sets the case's outcome around the step."""

    @functools.wraps(test)
    def steps(self, *args, **kwargs):
        self._outcome.expecting_failure = False
        return test(self, *args, **kwargs)

    steps.__unittest_expecting_failure__ = True
    return steps


class SessionTestCase(unittest.TestCase):
    """One X display and Wine desktop shared by every case of the class, closed after the last; SESSION
    is the kind of session."""

    maxDiff = None
    SESSION: type = Session

    @contextlib.contextmanager
    def expected_failure(self):
        """The one step of an expected_failure_in_steps case that is known to fail (see there)."""
        self._outcome.expecting_failure = True
        yield
        # Only reached when the step passed: what follows it counts as usual again.
        self._outcome.expecting_failure = False

    @classmethod
    def setUpClass(cls):
        cls.session = cls.SESSION(cls.__name__)
        cls.addClassCleanup(cls.session.close)
        cls.session.__enter__()
