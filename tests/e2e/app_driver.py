"""Drives Quorvel.exe as a user would, on top of the harness: finds its controls by their window text,
clicks them, holds its hotkeys, and follows its status and info lines as they change.

    with h.Session("case") as s:
        app = QuorvelApp.start(s)
        app.click_button("Record")
        ...
        app.wait_status("Recorded 12 events")

What the window shows is read by window_watch.exe, which prints a line whenever a text, a rect or a
window of the program changes; each line is stamped on arrival with this process's monotonic clock, so
the time from a key press to the status line's change can be measured. Python 3 standard library only.
"""

from __future__ import annotations

import json
import re
import shutil
import subprocess
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

import harness as h

MAIN_CLASS = "QuorvelMainWindow"
DIALOG_CLASS = "#32770"  # message boxes and the file dialogs
SAVE_TITLE = "Save recording"
SAVE_BEFORE_CLOSE = "Save the recording before closing?"
SAVE_BEFORE_LOAD = "Save the recording before loading another?"
SAVE_BEFORE_CLEAR = "Save the recording before clearing it?"
LOAD_TITLE = "Load recording"

# Under Wine the poller sees a key only if it is down across one of its 20 ms polls.
KEY_HOLD_S = 0.1
# xdotool's key names as the watch names the hotkeys it sees down.
WATCHED_KEYS = {"F6": "F6", "F7": "F7", "F8": "F8", "Escape": "Esc"}
# Each pass starts after "Starting in 3…", "…2…" and "…1…", a second each.
COUNTDOWN_S = 3.0


def countdown(n: int) -> str:
    """The status line during the countdown's second n."""
    return f"Starting in {n}… — F8 or Esc to cancel"


# The theme's colours, as a screenshot shows them.
BG = "#041A34"
PANEL = "#082C55"
LINE = "#134A86"
BLUE = "#1A6FD4"
SECONDARY = "#123A63"
AMBER = "#FFB020"
RED = "#FF6B6B"
CYAN = "#3B93E8"
INK = "#EAF3FD"
INK3 = "#7093BC"

@dataclass
class Snapshot:
    """What the program's windows showed at one moment; `at` is time.monotonic() on arrival."""

    at: float
    windows: list[dict]
    index: int = -1  # its place in the watch's history
    keys: tuple[str, ...] = ()  # the hotkeys the system reads as down

    def main(self) -> Optional[dict]:
        for w in self.windows:
            if w["class"] == MAIN_CLASS:
                return w
        return None

    def dialogs(self) -> list[dict]:
        return [w for w in self.windows if w["class"] == DIALOG_CLASS and w["visible"]]

    def child(self, pattern: str, cls: Optional[str] = None) -> Optional[dict]:
        """The main window's first visible child whose whole text matches pattern."""
        main = self.main()
        if main is None:
            return None
        for c in main["children"]:
            if c["visible"] and (cls is None or c["class"] == cls) and re.fullmatch(pattern, c["text"]):
                return c
        return None

    def texts(self) -> list[str]:
        main = self.main()
        return [c["text"] for c in main["children"]] if main else []


class WindowWatch:
    """window_watch.exe running in the session, and everything it has printed so far."""

    def __init__(self, session: h.Session, titles: list[str], period_ms: int = 5):
        self.session = session
        self._lock = threading.Condition()
        self.history: list[Snapshot] = []
        self._popen = subprocess.Popen(
            [h.WINE, str(session.tool("window_watch")), str(period_ms), *titles], env=session.env,
            cwd=str(session.artifacts), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # The session ends it with everything else it started, also when a test fails.
        session._procs.append(h.WinProcess(session, "window_watch", self._popen, session.artifacts / "watch.out"))
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self) -> None:
        for raw in self._popen.stdout:
            at = time.monotonic()
            try:
                line = json.loads(raw.decode("utf-8"))
                windows, keys = line["windows"], tuple(line["keys"])
            except (ValueError, KeyError):
                continue
            with self._lock:
                self.history.append(Snapshot(at, windows, len(self.history), keys))
                self._lock.notify_all()

    def latest(self) -> Snapshot:
        with self._lock:
            return self.history[-1] if self.history else Snapshot(time.monotonic(), [])

    def mark(self) -> int:
        """A place in the history; wait() and since() look only at what came after it."""
        with self._lock:
            return len(self.history)

    def since(self, mark: int) -> list[Snapshot]:
        with self._lock:
            return self.history[mark:]

    def wait(self, condition: Callable[[Snapshot], bool], timeout: float, what: str,
             mark: Optional[int] = None, while_running: Optional[h.WinProcess] = None) -> Snapshot:
        """The first snapshot after mark (by default: the latest one, then those to come) for which
        condition holds; with while_running, a failure as soon as that program has ended without it."""
        deadline = time.monotonic() + timeout
        with self._lock:
            i = max(len(self.history) - 1, 0) if mark is None else mark
            while True:
                while i < len(self.history):
                    if condition(self.history[i]):
                        return self.history[i]
                    i += 1
                if while_running is not None and not while_running.running():
                    raise h.HarnessError(f"{while_running.name} ended (exit code {while_running.popen.returncode}) "
                                         f"while waiting for {what}; its output: {while_running.output()[-500:]!r}")
                left = deadline - time.monotonic()
                if left <= 0:
                    last = self.history[-1] if self.history else Snapshot(0.0, [])
                    others = [(w["class"], w["title"], [c["text"] for c in w["children"] if c["text"]])
                              for w in last.windows if w["class"] != MAIN_CLASS]
                    raise h.HarnessError(f"timed out after {timeout:.1f} s waiting for {what}; the window "
                                         f"showed {last.texts()}" + (f", other windows {others}" if others else ""))
                self._lock.wait(min(left, 0.5))

    def stop(self) -> None:
        h._end(self._popen)


class QuorvelApp:
    """One running Quorvel.exe and the means to use it."""

    def __init__(self, session: h.Session, process: h.WinProcess, watch: WindowWatch):
        self.session = session
        self.process = process
        self.watch = watch

    @staticmethod
    def start(session: h.Session, timeout: float = 90.0, exe: Optional[Path] = None) -> "QuorvelApp":
        # Each start finds an empty recordings folder, as on a first run.
        shutil.rmtree(session.artifacts / "app" / "recordings", ignore_errors=True)
        watch = WindowWatch(session, [h.APP_TITLE, SAVE_TITLE, LOAD_TITLE])
        process = session.start_app(exe)
        app = QuorvelApp(session, process, watch)
        # A program that ends while starting can never show it: said at once, not after the timeout.
        watch.wait(lambda s: s.main() is not None and s.main()["visible"] and s.child("Idle") is not None
                   and s.child(r"● Record") is not None, timeout, "the main window", while_running=process)
        app.wait_painted(30)
        return app

    def wait_painted(self, timeout: float) -> None:
        """Waits until the screen shows the window where Windows says it is: its header's background just
        inside the client's corner. Created is not painted, and a window moved from outside has its new
        rect at once but reaches its new place on the X screen only later, so a click aimed there before
        that would be lost."""
        client = self.main()["client"]
        h.wait_until(lambda: self.session.screenshot(save=False).pixel(client[0] + 5, client[1] + 5) == BG,
                     timeout, f"the main window painted at ({client[0]}, {client[1]})", interval=0.1)

    @property
    def app_dir(self) -> Path:
        return self.session.artifacts / "app"

    @property
    def recordings(self) -> Path:
        return self.app_dir / "recordings"

    # --- reading -------------------------------------------------------------------------------

    def wait(self, condition: Callable[[Snapshot], bool], timeout: float, what: str,
             mark: Optional[int] = None) -> Snapshot:
        if not self.process.running():
            raise h.HarnessError(f"Quorvel.exe ended (exit code {self.process.popen.returncode}) "
                                 f"while waiting for {what}")
        return self.watch.wait(condition, timeout, what, mark)

    def main(self) -> dict:
        m = self.watch.latest().main()
        if m is None:
            raise h.HarnessError("the main window is not there")
        return m

    def children(self) -> list[dict]:
        return self.main()["children"]

    @property
    def status(self) -> str:
        """The status line: the header's second label, right under the title."""
        return self.children()[1]["text"]

    @property
    def info(self) -> str:
        """The info line: the label right after the three control buttons."""
        return self.children()[5]["text"]

    @staticmethod
    def status_of(s: Snapshot) -> Optional[str]:
        m = s.main()
        return m["children"][1]["text"] if m and len(m["children"]) > 1 else None

    @staticmethod
    def info_of(s: Snapshot) -> Optional[str]:
        m = s.main()
        return m["children"][5]["text"] if m and len(m["children"]) > 5 else None

    def wait_status(self, pattern: str, timeout: float = 10.0, mark: Optional[int] = None) -> Snapshot:
        return self.wait(lambda s: re.fullmatch(pattern, self.status_of(s) or "") is not None, timeout,
                         f"status line {pattern!r}", mark)

    def wait_info(self, pattern: str, timeout: float = 10.0, mark: Optional[int] = None) -> Snapshot:
        return self.wait(lambda s: re.fullmatch(pattern, self.info_of(s) or "") is not None, timeout,
                         f"info line {pattern!r}", mark)

    @staticmethod
    def play_text_of(s: Snapshot) -> Optional[str]:
        m = s.main()
        return m["children"][3]["text"] if m and len(m["children"]) > 3 else None

    def wait_playback_end(self, mark: int, timeout: float) -> Snapshot:
        """Waits for the Play button to read "■ Stop" after mark, then for the playback to be over after
        that (see wait_stopped)."""
        began = self.wait(lambda s: self.play_text_of(s) == "■ Stop", 10, "the playback to begin", mark)
        return self.wait_stopped(began.index + 1, timeout)

    def wait_stopped(self, mark: int, timeout: float = 10.0) -> Snapshot:
        """The first snapshot after mark with the Play button back to "▶ Play" and the status "Idle". Both,
        as they change one after the other, and from a mark taken after the playback began: at its start
        the button changes before the status leaves "Idle"."""
        return self.wait(lambda s: self.play_text_of(s) == "▶ Play" and self.status_of(s) == "Idle", timeout,
                         "the playback to end", mark)

    def wait_recorded(self, mark: Optional[int] = None, timeout: float = 10.0) -> tuple[int, Snapshot]:
        """Waits for a recording's end: the status "Recorded N events" and the info line of those N events
        in one snapshot. The window sets the info line first and the watch reads the status first, so
        such a snapshot holds the recording's own info line, never the last live count (which can show
        the same N at another length). Returns N and the snapshot."""
        def recorded(s: Snapshot) -> Optional[int]:
            m = re.fullmatch(r"Recorded (\d+) events", self.status_of(s) or "")
            if m is None:
                return None
            n = int(m.group(1))
            info = self.info_of(s) or ""
            shows_n = info == "No recording yet" if n == 0 else info.startswith(f"{n} events · ")
            return n if shows_n else None

        shot = self.wait(lambda s: recorded(s) is not None, timeout, "the status and info line of the recording",
                         mark)
        return recorded(shot), shot

    def statuses_since(self, mark: int) -> list[str]:
        """Every status line text shown since mark, in order, each once per showing."""
        out: list[str] = []
        for s in self.watch.since(mark):
            text = self.status_of(s)
            if text is not None and (not out or out[-1] != text):
                out.append(text)
        return out

    def control(self, pattern: str, cls: Optional[str] = None) -> dict:
        c = self.watch.latest().child(pattern, cls)
        if c is None:
            raise h.HarnessError(f"no visible control {pattern!r} in {self.watch.latest().texts()}")
        return c

    @staticmethod
    def centre(c: dict) -> tuple[int, int]:
        left, top, right, bottom = c["rect"]
        return (left + right) // 2, (top + bottom) // 2

    # The control panel's buttons, by their place: the Play button reads "■ Stop" while it plays.
    def record_button(self) -> dict:
        return self.children()[2]

    def play_button(self) -> dict:
        return self.children()[3]

    def stop_button(self) -> dict:
        return self.children()[4]

    def colour_of(self, control: dict, shot: Optional[h.Image] = None) -> str:
        """A control's background: a pixel just inside its corner, clear of its text."""
        left, top, _, _ = control["rect"]
        shot = shot or self.session.screenshot(save=False)
        return shot.pixel(left + 3, top + 3)

    def button(self, name: str) -> dict:
        """The visible button whose text is name, after a symbol if it has one ("Record", "Stop" ...)."""
        return self.control(r"(\S )?" + re.escape(name), "Button")

    def button_colour(self, name: str, shot: Optional[h.Image] = None) -> str:
        """The background of a button: a pixel just inside its corner, clear of its text."""
        return self.colour_of(self.button(name), shot)

    def wait_button_colour(self, name: str, colour: str, timeout: float = 5.0) -> None:
        h.wait_until(lambda: self.button_colour(name) == colour, timeout, f"button {name!r} in {colour}",
                     interval=0.1)

    # --- acting --------------------------------------------------------------------------------

    def click_control(self, pattern: str, cls: Optional[str] = None) -> None:
        self.session.click(*self.centre(self.control(pattern, cls)))

    def click_button(self, name: str) -> None:
        """Clicks the button whose text ends with name ("Record", "Play", "Save" ...)."""
        self.session.click(*self.centre(self.button(name)))

    def hotkey(self, key: str) -> float:
        """Presses a hotkey long enough for the poller to see it, and returns once the system reads it
        up again; returns when the system read it down (time.monotonic()). Under Wine the system reads a
        key as down only once the thread of the focused window has taken the press, which a busy thread
        can hold back until the release has come too: then the key would be down for no poll at all. So
        the hold counts from the moment the system reads the key down."""
        name = WATCHED_KEYS[key]
        mark = self.watch.mark()
        self.session.key_down(key)
        try:
            down = self.wait(lambda s: name in s.keys, 10, f"{key} down", mark)
            time.sleep(KEY_HOLD_S)
        finally:
            self.session.key_up(key)
        self.wait(lambda s: name not in s.keys, 10, f"{key} up", down.index + 1)
        return down.at

    def type_into(self, label: str, text: str, before: bool = False) -> None:
        """Replaces the text of the entry next to a label: the one after it, or before it with before
        (the REPEAT count stands before "times")."""
        kids = self.children()
        at = next(i for i, c in enumerate(kids) if c["text"] == label and c["visible"])
        side = reversed(kids[:at]) if before else kids[at + 1:]
        edit = next(c for c in side if c["class"] == "Edit")

        def entry() -> Optional[dict]:
            window = self.session.window(h.APP_TITLE)
            return next((c for c in window.children if c["id"] == edit["id"]), None) if window else None

        self._type_into_field(entry, text, f"the entry by {label!r}", click=self.centre(edit))

    def _type_into_field(self, field: Callable[[], Optional[dict]], text: str, what: str,
                         click: Optional[tuple[int, int]] = None) -> None:
        """Replaces what an edit control holds with text, until it holds exactly that: clicked first when
        click is given, typed into only once it has the keyboard focus, and read back by wintext (the watch
        cannot read an edit control). Under load the window can take keys before the click that was to
        put the focus there, and a dialog can take keys from its name field while it fills its list."""
        def attempt() -> bool:
            if click is not None:
                self.session.click(*click)
            now = h.wait_until(lambda: (lambda f: f if f and f["focused"] else None)(field()), 5,
                               f"the focus in {what}", interval=0.1)
            self.session.key("End")
            if now["text"]:
                self.session.xdotool("key", "--repeat", str(len(now["text"]) + 2), "--delay", "10", "BackSpace")
            self.session.xdotool("type", "--delay", "40", text)
            return h.wait_until(lambda: (field() or {}).get("text") == text, 3, f"{text!r} in {what}",
                                interval=0.1)

        h.wait_until(lambda: _failing_is_false(attempt), 30, f"{text!r} typed into {what}", interval=0.5)

    def choose(self, text: str) -> None:
        """Clicks a check or radio button by its text."""
        self.click_control(re.escape(text), "Button")

    def wait_input_handled(self) -> None:
        """Returns once the window has handled the mouse input that reached it before the call, replayed
        input included: the window handles its input in order, and two clicks of the user's own, on the
        SPEED panel's two choices, show when they are through by the row each brings back."""
        self.choose("Fixed interval (ignore recorded gaps)")
        self.wait(lambda s: s.child("Click every") is not None, 10, "the interval row")
        self.choose("Use recorded timing")
        self.wait(lambda s: s.child(r"[\d.]+×") is not None, 10, "the speed row")

    def record(self, act: Callable[[], None]) -> int:
        """Records what act does between two presses of F6; returns the number of events."""
        mark = self.watch.mark()
        self.hotkey("F6")
        began = self.wait_status("Recording — move and click normally", mark=mark)
        act()
        self.hotkey("F6")
        # From the recording on: the status of an earlier one can still show as the button changes.
        return self.wait_recorded(began.index + 1)[0]

    def ensure_idle(self) -> None:
        """Ends a recording or playback a case may have left running."""
        if self.playing():
            mark = self.watch.mark()
            self.hotkey("F8")
            self.wait_stopped(mark)
        if self.recording():
            mark = self.watch.mark()
            self.hotkey("F6")
            self.wait_recorded(mark)

    def load_recording(self, name: str, content: bytes) -> None:
        """Puts content into the recordings folder as name and loads it through the dialog."""
        (self.recordings / name).write_bytes(content)
        self.use_file_dialog("Load", LOAD_TITLE, name)
        self.wait_status("Loaded " + re.escape(name), timeout=60)

    # --- boxes and dialogs ---------------------------------------------------------------------

    def use_file_dialog(self, button: str, title: str, name: str) -> None:
        """Opens the dialog with the button, types name into it and confirms with Enter once the name
        field holds exactly that."""
        self.type_into_file_dialog(button, title, name)
        self.session.key("Return")
        self.wait_no_dialog(title)

    def confirm_file_dialog(self, title: str, name: str) -> None:
        """Waits for the file dialog the program opened on its own (after a question, say), types name
        into it and confirms with Enter once the name field holds exactly that."""
        self.wait_file_dialog(title)
        self.type_into_open_dialog(title, name)
        self.session.key("Return")

    def type_into_file_dialog(self, button: str, title: str, name: str) -> None:
        """Opens the dialog with the button and types name into it until the name field reads it back;
        Enter is the caller's."""
        self.open_file_dialog(button, title)
        self.type_into_open_dialog(title, name)

    def open_file_dialog(self, button: str, title: str) -> None:
        """Clicks the button and waits for its file dialog's name field."""
        mark = self.watch.mark()
        self.click_button(button)
        self.wait_file_dialog(title, mark)

    def wait_file_dialog(self, title: str, mark: Optional[int] = None) -> None:
        self.wait_dialog(title, timeout=30, mark=mark,
                         condition=lambda d: any(c["class"] == "Edit" and c["visible"] for c in d["children"]))

    def dialog_name_field(self, title: str) -> Optional[dict]:
        """The file dialog's name field as wintext reads it (the watch cannot read an edit control)."""
        dialog = self.session.window(title)
        return next((c for c in dialog.children if c["class"] == "Edit" and c["visible"]), None) if dialog else None

    def type_into_open_dialog(self, title: str, name: str) -> None:
        self._type_into_field(lambda: self.dialog_name_field(title), name, f"the name field of {title!r}")

    @staticmethod
    def box_is_complete(dialog: dict) -> bool:
        """A message box is seen as soon as it exists, before its text and buttons do."""
        children = dialog["children"]
        return (any(c["class"] == "Button" and c["visible"] for c in children)
                and any(c["class"] == "Static" and c["text"] for c in children))

    def wait_dialog(self, title: str = h.APP_TITLE, timeout: float = 15.0, mark: Optional[int] = None,
                    condition: Optional[Callable[[dict], bool]] = None) -> dict:
        """The first dialog with that title (after mark) for which condition holds; by default, the
        first message box that is complete."""
        condition = condition or self.box_is_complete
        def found(s: Snapshot) -> Optional[dict]:
            return next((d for d in s.dialogs() if d["title"] == title and condition(d)), None)

        return found(self.wait(lambda s: found(s) is not None, timeout, f"dialog {title!r}", mark))

    @classmethod
    def is_save_question(cls, w: dict) -> bool:
        """A question about an unsaved recording, once its three buttons are there."""
        buttons = {c["text"].replace("&", "") for c in w["children"] if c["class"] == "Button" and c["visible"]}
        return cls.box_is_complete(w) and {"Save", "Don't save", "Cancel"} <= buttons

    def wait_save_question(self, question: str, mark: Optional[int] = None) -> dict:
        """The question a close, a Load or a Clear asks before it drops an unsaved recording."""
        box = self.wait_dialog(mark=mark, condition=self.is_save_question)
        if self.dialog_text(box) != question:
            raise h.HarnessError(f"asked {self.dialog_text(box)!r} instead of {question!r}")
        return box

    def wait_close_question(self, mark: Optional[int] = None) -> dict:
        return self.wait_save_question(SAVE_BEFORE_CLOSE, mark)

    def questions_since(self, mark: int) -> int:
        """How many questions about an unsaved recording have opened since mark, each counted once."""
        return len({w["hwnd"] for s in self.watch.since(mark) for w in s.dialogs() if self.is_save_question(w)})

    def wait_no_dialog(self, title: str = h.APP_TITLE, timeout: float = 15.0) -> None:
        self.wait(lambda s: not any(d["title"] == title for d in s.dialogs()), timeout, f"dialog {title!r} to go")

    @staticmethod
    def dialog_text(dialog: dict) -> str:
        """A message box's message: its longest static text."""
        statics = [c["text"] for c in dialog["children"] if c["class"] == "Static" and c["text"]]
        return max(statics, key=len) if statics else ""

    def press_dialog_button(self, dialog: dict, pattern: str, attempts: int = 3) -> None:
        """Clicks the box's button and waits for that box to go. Under load a box can show before it
        takes clicks, so a click it never got is made again where its button is then."""
        hwnd = dialog["hwnd"]

        def this_box(s: Snapshot) -> Optional[dict]:
            return next((d for d in s.dialogs() if d["hwnd"] == hwnd), None)

        for attempt in range(attempts):
            button = next(c for c in dialog["children"] if c["class"] == "Button" and c["visible"]
                          and re.fullmatch(pattern, c["text"].replace("&", "")))
            mark = self.watch.mark()
            self.session.click(*self.centre(button))
            try:
                self.wait(lambda s: this_box(s) is None, 10, f"the box to go after a click on {pattern!r}", mark)
                return
            except h.HarnessError:
                if attempt == attempts - 1:
                    raise
            try:
                dialog = this_box(self.wait(lambda s: this_box(s) is not None, 1, "the box still there"))
            except h.HarnessError:
                return  # it went just after the wait gave up

    # --- state and ending --------------------------------------------------------------------------

    def recording(self) -> bool:
        return self.record_button()["text"] == "● Recording"

    def playing(self) -> bool:
        return self.play_button()["text"] == "■ Stop"

    def stop(self) -> None:
        """Ends the program and the watch (a test's clean-up)."""
        self.process.stop()
        self.watch.stop()


def _failing_is_false(check: Callable[[], bool]) -> bool:
    try:
        return check()
    except h.HarnessError:
        return False


_big_recording: Optional[bytes] = None

BIG_EVENTS = 3_000_000


def big_recording() -> bytes:
    """A sound recording of three million events (about 90 MB, a quarter of them presses), made once."""
    global _big_recording
    if _big_recording is None:
        parts = [f'[{i * 0.001:.4f}, "{("mv", "ld", "mv", "lu")[i % 4]}", {100 + i % 1000}, {200 + i % 500}, 0]'
                 for i in range(BIG_EVENTS)]
        _big_recording = ('{"version": 1, "events": [' + ", ".join(parts) + "]}").encode()
    return _big_recording


def playback_timeout(seconds: float) -> float:
    """A generous time limit for a playback of that length, countdown included."""
    return COUNTDOWN_S + 2 * seconds + 10


def button_log(target: h.LoggingProcess) -> list[tuple]:
    """The target's button and wheel messages as (message, x, y, detail...)."""
    return [(e.name, e.x, e.y, *e.args[2:]) for e in target.button_events()]


# key_probe.exe paints its window in GRAY_BRUSH.
KEY_PROBE_GREY = "#808080"


def clock_ms() -> float:
    """The Windows programs' one clock, in ms: under Wine the performance counter reads CLOCK_MONOTONIC_RAW."""
    return 1000.0 * time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def start_key_probe(session: h.Session, x: int, y: int, w: int, hgt: int,
                    timeout: float = 20.0) -> h.LoggingProcess:
    """key_probe.exe at (x, y) of w x hgt, up and painted: it logs on clock_ms() the keys it receives while
    it has the focus, the clicks it receives, and F6-F8 and Esc as a 1 ms poll and raw input see them."""
    log = session.artifacts / f"key_probe-{len(session._procs)}.log"
    p = session._start_logging(session.tool("key_probe"), [str(x), str(y), str(w), str(hgt), h.win_path(log)], log,
                               "key_probe")
    ready = p.wait_event("READY", timeout)[0]
    # Its stamps are compared with this process's clock: a probe on another clock would make every figure wrong.
    if not 0 <= clock_ms() - ready.ms < 60_000:
        raise h.HarnessError(f"key_probe's clock ({ready.ms:.0f} ms) is not CLOCK_MONOTONIC_RAW ({clock_ms():.0f} ms)")
    h.wait_until(lambda: session.screenshot(save=False).pixel(x + w // 2, y + hgt // 2) == KEY_PROBE_GREY, timeout,
                 "key_probe painted", interval=0.1)
    return p


class AppTestCase(h.SessionTestCase):
    """A fresh Quorvel and click target for every case, so no option or recording is left from the
    case before. Subclasses set TARGET (left, top, width, height), TARGET_MOVES and TARGET_DBLCLKS."""

    TARGET: tuple[int, int, int, int] = (600, 150, 800, 600)
    TARGET_MOVES = False
    TARGET_DBLCLKS = False

    def setUp(self):
        self.app = QuorvelApp.start(self.session)
        self.addCleanup(self.app.stop)
        self.target = self.session.start_click_target(*self.TARGET, moves=self.TARGET_MOVES,
                                                      dblclks=self.TARGET_DBLCLKS)
        self.addCleanup(self.target.stop)

    def fresh_target(self) -> None:
        """A new click target in place of the old one, its log empty."""
        self.target.stop()
        self.target = self.session.start_click_target(*self.TARGET, moves=self.TARGET_MOVES)
        self.addCleanup(self.target.stop)

    def replay_into_fresh_target(self, seconds: float) -> list[tuple]:
        """Plays the recording (about that long) with F7 into a fresh target; returns its button log."""
        self.fresh_target()
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, playback_timeout(seconds))
        return button_log(self.target)
