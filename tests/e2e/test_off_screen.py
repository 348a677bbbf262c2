"""Play looks at the screens first: a recording made with real input on two monitors, loaded where only
one is connected, asks before the countdown; Cancel, F8 and Esc send nothing, Play anyway replays the
clicks that are on the screen, and a recording inside the screen plays without a question."""

import re
import time

import app_driver as d
import harness as h

PLAY_ANYWAY = "Play anyway"
# Three clicks on the monitor left of the primary, two on the primary; the one-monitor desktop holds
# only the primary's.
LEFT_CLICKS = [(-1500, 200), (-700, 900), (-3, 500)]
PRIMARY_CLICKS = [(300, 300), (900, 600)]
QUESTION = (r"(\d+) of (\d+) clicks and moves of this recording lie outside the screens connected now "
            r"\(x -1500 to -3, y 200 to 900\)\. Windows would move them to the nearest screen edge\. Connect "
            r"the screens it was recorded on, or play anyway\.")
RECORDING = "two monitors.json"
# A fixed wait is the check here: what must not come has no state to wait for.
NOTHING_FOR_S = 5.0


def clicks_at(points: list[tuple[int, int]]) -> list[tuple]:
    return [m for x, y in points for m in (("WM_LBUTTONDOWN", x, y), ("WM_LBUTTONUP", x, y))]


def record_on_two_monitors(name: str) -> bytes:
    """The file a Save writes of clicks made with real input on both monitors."""
    with h.TwoMonitorSession(name) as s:
        app = d.QuorvelApp.start(s)
        try:
            target = s.start_click_target(-h.WIDTH, 0, 2 * h.WIDTH, h.HEIGHT)

            def act():
                for x, y in LEFT_CLICKS + PRIMARY_CLICKS:
                    before = len(target.button_events())
                    s.click(x, y)
                    h.wait_until(lambda: len(target.button_events()) >= before + 2, 10, f"the click at ({x}, {y})")

            app.record(act)
            if d.button_log(target) != clicks_at(LEFT_CLICKS + PRIMARY_CLICKS):
                raise h.HarnessError(f"the real input did not reach the target: {d.button_log(target)}")
            target.stop()  # it covers the window's Save button
            app.use_file_dialog("Save", d.SAVE_TITLE, name + ".json")
            app.wait_status(re.escape(f"Saved {name}.json"), timeout=30)
            return (app.recordings / (name + ".json")).read_bytes()
        finally:
            app.stop()


class OffScreenTest(d.AppTestCase):
    # The primary's clicks land in it; what Windows moves to the screen's left edge lands beside it.
    TARGET = (200, 100, 1000, 800)
    two_monitors: bytes = b""

    @classmethod
    def setUpClass(cls):
        cls.two_monitors = record_on_two_monitors(cls.__name__ + "_recording")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        # Away from the left edge and from the target, where a replayed click would press its buttons.
        self.session.move_window(h.APP_TITLE, 1300, 100)
        self.app.wait(lambda s: tuple(s.main()["rect"][:2]) == (1300, 100), 10, "the window moved")
        self.app.wait_painted(10)

    def ask(self) -> dict:
        """F7, and the question once it is complete; checks what it says."""
        mark = self.app.watch.mark()
        self.app.hotkey("F7")

        def complete(w: dict) -> bool:
            buttons = {c["text"].replace("&", "") for c in w["children"] if c["class"] == "Button" and c["visible"]}
            return self.app.box_is_complete(w) and {PLAY_ANYWAY, "Cancel"} <= buttons

        box = self.app.wait_dialog(mark=mark, condition=complete)
        text = self.app.dialog_text(box)
        m = re.fullmatch(QUESTION, text)
        self.assertIsNotNone(m, text)
        # Every press and release on the left monitor, and the moves that went there.
        self.assertGreaterEqual(int(m.group(1)), 2 * len(LEFT_CLICKS), text)
        self.assertLess(int(m.group(1)), int(m.group(2)), text)
        return box

    def assert_nothing_played(self, mark: int, status: str) -> None:
        """Nothing reached the target for NOTHING_FOR_S and the status line showed status all along."""
        time.sleep(NOTHING_FOR_S)
        self.assertEqual(d.button_log(self.target), [])
        self.assertEqual(self.app.statuses_since(mark), [status])
        self.assertFalse(self.app.playing())

    def load_two_monitors(self) -> None:
        self.app.load_recording(RECORDING, self.two_monitors)

    def test_cancel_sends_nothing(self):
        self.load_two_monitors()
        mark, status = self.app.watch.mark(), self.app.status
        self.app.press_dialog_button(self.ask(), "Cancel")
        self.assert_nothing_played(mark, status)

    def test_f8_and_esc_answer_cancel(self):
        self.load_two_monitors()
        for key in ("F8", "Escape"):
            with self.subTest(key=key):
                mark, status = self.app.watch.mark(), self.app.status
                self.ask()
                self.app.hotkey(key)
                self.app.wait_no_dialog()
                self.assert_nothing_played(mark, status)

    def test_play_anyway_replays_the_clicks_that_are_on_the_screen(self):
        self.load_two_monitors()
        box = self.ask()
        mark = self.app.watch.mark()
        self.app.press_dialog_button(box, PLAY_ANYWAY)
        self.app.wait_playback_end(mark, d.playback_timeout(10))
        self.assertEqual(d.button_log(self.target), clicks_at(PRIMARY_CLICKS))

    def test_a_recording_inside_the_screen_plays_without_a_question(self):
        points = [(400, 200), (1100, 800)]

        def act():
            for x, y in points:
                before = len(self.target.button_events())
                self.session.click(x, y)
                h.wait_until(lambda: len(self.target.button_events()) >= before + 2, 10, f"the click at ({x}, {y})")

        self.app.record(act)
        mark = self.app.watch.mark()
        self.assertEqual(self.replay_into_fresh_target(10), clicks_at(points))
        self.assertEqual([w for s in self.app.watch.since(mark) for w in s.dialogs()], [])


if __name__ == "__main__":
    import unittest

    unittest.main()
