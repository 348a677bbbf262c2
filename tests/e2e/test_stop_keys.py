"""The stop keys as a user who must stop a playback meets them: F8 while a large file loads, a tap too short
for any poll, a key held down, and the program in front that still gets its keys."""

import json
import time
import unittest
from typing import Callable

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
LEFT, TOP = TARGET[0], TARGET[1]
# Well inside the target and clear of the file dialogs, which open over Quorvel's window at the left.
SWEEP = [(LEFT + 500 + 10 * (i % 20), TOP + 450) for i in range(200)]
F8 = 0x77
STOPPED_WITHIN_S = 0.3

def sweep_recording() -> bytes:
    """Pointer moves every 10 ms across the target: input that never takes the focus from a dialog."""
    events = [[round(0.01 * i, 4), "mv", x, y, 0] for i, (x, y) in enumerate(SWEEP)]
    return json.dumps({"version": 1, "events": events}).encode()


class StopKeysTest(d.AppTestCase):
    TARGET = TARGET
    TARGET_MOVES = True

    def load_forever_sweep(self) -> None:
        self.app.choose("Forever")
        self.app.load_recording("sweep.json", sweep_recording())

    def start_forever_sweep(self) -> int:
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(r"Playing — pass \d+", timeout=d.COUNTDOWN_S + 10, mark=mark)
        self.target.wait_event("WM_MOUSEMOVE", timeout=10)
        return mark

    def assert_nothing_comes_after(self, pressed: float, context: Callable[[], str] = lambda: "") -> None:
        """Nothing reaches the target later than STOPPED_WITHIN_S after the press at `pressed`
        (time.monotonic()): what came by then is counted, and nothing may follow it. `context` adds to
        the failure's message."""
        time.sleep(max(0.0, pressed + STOPPED_WITHIN_S - time.monotonic()))
        arrived = len(self.target.events())
        time.sleep(1.5)
        late = self.target.events()[arrived:]
        if late:
            self.fail(f"{len(late)} inputs still arrived more than {STOPPED_WITHIN_S} s after the stop key, the "
                      f"last {late[-1].ms - late[0].ms:.0f} ms after the first of them{context()}")

    def probe_in_front(self) -> h.LoggingProcess:
        """key_probe, left of the target and under Quorvel's window, with the focus."""
        probe = d.start_key_probe(self.session, 100, 700, 300, 200)
        self.session.click(250, 800)
        probe.wait_event("WM_LBUTTONUP")
        return probe

    def test_f8_while_a_large_file_loads_stops_the_playback_at_once(self):
        self.load_forever_sweep()
        (self.app.recordings / "big.json").write_bytes(d.big_recording())
        # The dialog is opened first: once the playback has the pointer, no button can be clicked.
        self.app.type_into_file_dialog("Load", d.LOAD_TITLE, "big.json")
        mark = self.start_forever_sweep()
        self.session.key("Return")
        self.app.wait_status("Loading big.json…", mark=mark)
        # Timed from when the system read F8 down, and held until it does: under Wine a key is read only
        # when the thread of the window in front takes its X event, just after the dialog has closed
        # here, and in one run of some sixty under load nothing had stopped 1.8 s after the key was
        # sent. On Windows raw input reaches the hotkeys' thread whatever the windows do.
        sent = time.monotonic()
        pressed = self.app.hotkey("F8")

        self.assert_nothing_comes_after(
            pressed, lambda: f"; the system read F8 down {pressed - sent:.2f} s after it was sent; statuses since "
                             f"the playback began: {self.app.statuses_since(mark)}")
        self.app.wait(lambda s: s.main()["children"][3]["text"] == "▶ Play", 30, "the playback's end", mark)
        self.assertIn("Idle", self.app.statuses_since(mark))
        self.app.wait_status("Loaded big.json", timeout=120, mark=mark)
        self.app.wait_info(r"3000000 events · 750000 clicks · [\d.]+ s")
        self.assertEqual(self.app.play_button()["text"], "▶ Play")

    def tap_f8_and_see_the_playback_end(self) -> None:
        self.start_forever_sweep()
        mark = self.app.watch.mark()
        pressed = time.monotonic()
        self.session.xdotool("keydown", "F8", "sleep", "0.005", "keyup", "F8")
        self.app.wait(lambda s: self.app.status_of(s) == "Idle" and s.main()["children"][3]["text"] == "▶ Play",
                      10, "the playback's end", mark)
        self.assert_nothing_comes_after(pressed)

    def test_a_5_ms_tap_of_f8_stops_a_playback(self):
        # Quorvel's window in front, as the last load left it. A poll every 20 ms sees such a tap only
        # now and then: three rounds show the difference.
        self.load_forever_sweep()
        for _ in range(3):
            self.tap_f8_and_see_the_playback_end()

    def test_the_program_in_front_still_gets_the_stop_key(self):
        self.load_forever_sweep()
        probe = self.probe_in_front()
        self.tap_f8_and_see_the_playback_end()
        self.assertEqual([e.x for e in probe.events("WM_KEYDOWN") if e.x == F8], [F8])
        self.assertEqual([e.x for e in probe.events("WM_KEYUP") if e.x == F8], [F8])

    def test_every_5_ms_tap_counts_once(self):
        # Ten taps of F6, each far shorter than any poll: a recording begins and ends five times.
        mark = self.app.watch.mark()
        for i in range(10):
            step = self.app.watch.mark()
            self.session.xdotool("keydown", "F6", "sleep", "0.005", "keyup", "F6")
            if i % 2 == 0:
                self.app.wait_status("Recording — move and click normally", mark=step)
            else:
                self.app.wait_status(r"Recorded \d+ events", mark=step)
        shown = self.app.statuses_since(mark)
        shown = shown[shown.index("Recording — move and click normally"):]
        self.assertEqual([s.startswith("Recording") for s in shown], [True, False] * 5, shown)

    def test_a_key_held_down_counts_once(self):
        probe = self.probe_in_front()
        mark = self.app.watch.mark()
        self.session.key_down("F6")
        try:
            # The command comes with the press, while the key is still down.
            self.app.wait_status("Recording — move and click normally", mark=mark)
            # The keyboard's auto-repeat sends the key again and again meanwhile.
            probe.wait_event("WM_KEYDOWN", count=4)
        finally:
            self.session.key_up("F6")
        probe.wait_event("WM_KEYUP")
        time.sleep(0.5)
        shown = self.app.statuses_since(mark)
        self.assertEqual(shown[shown.index("Recording — move and click normally"):],
                         ["Recording — move and click normally"])
        self.app.hotkey("F6")
        self.app.wait_status(r"Recorded \d+ events", mark=mark)


if __name__ == "__main__":
    unittest.main()
