"""Double-clicks keep their meaning at every speed: recorded into a window of class style CS_DBLCLKS, a
double-click replayed at 0.25x still arrives as WM_LBUTTONDBLCLK, and two single clicks on one spot
replayed at 20x still arrive as two WM_LBUTTONDOWN."""

import re
import time
import unittest

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
SPOT = (TARGET[0] + 300, TARGET[1] + 300)
PRESSES = ("WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK")
# Windows' default double-click time, which the Wine prefix keeps.
DOUBLE_CLICK_MS = 500.0


class DoubleClickTest(d.AppTestCase):
    TARGET = TARGET
    TARGET_DBLCLKS = True

    def presses(self, since: int) -> list[h.LogEvent]:
        return [e for e in self.target.button_events()[since:] if e.name in PRESSES]

    def record_on_the_spot(self, act) -> list[h.LogEvent]:
        """Records act, which clicks twice on SPOT; returns the two presses as the target received them."""
        before = len(self.target.button_events())

        def on_the_spot():
            self.session.move(*SPOT)
            act()
            h.wait_until(lambda: len(self.target.button_events()) >= before + 4, 10, "both clicks in the target")

        self.app.record(on_the_spot)
        return self.presses(before)

    def set_speed(self, key: str, label: str) -> None:
        """Takes the slider to one end: a click on it gives it the focus, then Home or End."""
        left, top, right, bottom = self.app.control(r"", "msctls_trackbar32")["rect"]
        self.session.click(left + 2 if key == "Home" else right - 3, (top + bottom) // 2)
        self.session.key(key)
        self.app.wait(lambda s: s.child(re.escape(label)) is not None, 10, f"the speed at {label}")

    def replay(self, seconds: float) -> list[h.LogEvent]:
        """Plays the recording with F7 and returns the two presses the target received from it."""
        before = len(self.target.button_events())
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(seconds))
        h.wait_until(lambda: len(self.target.button_events()) >= before + 4, 10, "both clicks replayed")
        return self.presses(before)

    def test_a_double_click_replayed_at_a_quarter_speed_is_still_a_double_click(self):
        recorded = self.record_on_the_spot(
            lambda: self.session.xdotool("click", "--repeat", "2", "--delay", "150", str(h.LEFT)))
        self.assertEqual([e.name for e in recorded], list(PRESSES), "the recording was no double-click")
        self.set_speed("Home", "0.25×")
        got = self.replay(seconds=4 * 5.0)
        self.assertEqual([(e.name, e.x, e.y) for e in got], [(name, *SPOT) for name in PRESSES])
        # Four times its recorded gap would be well over the time; it is kept inside instead.
        self.assertLess(got[1].ms - got[0].ms, DOUBLE_CLICK_MS)

    def test_two_clicks_on_one_spot_replayed_at_twenty_times_stay_two_clicks(self):
        def two_clicks():
            self.session.click(*SPOT)
            time.sleep(0.7)  # the recorded gap, beyond the double-click time
            self.session.click(*SPOT)

        recorded = self.record_on_the_spot(two_clicks)
        self.assertEqual([e.name for e in recorded], ["WM_LBUTTONDOWN"] * 2, "the recording was no two clicks")
        self.assertGreater(recorded[1].ms - recorded[0].ms, DOUBLE_CLICK_MS)
        self.set_speed("End", "20.00×")
        got = self.replay(seconds=5.0)
        self.assertEqual([(e.name, e.x, e.y) for e in got], [("WM_LBUTTONDOWN", *SPOT)] * 2)
        # A twentieth of 700 ms would be a double-click; the second waits until just beyond the time.
        self.assertGreater(got[1].ms - got[0].ms, DOUBLE_CLICK_MS)


if __name__ == "__main__":
    unittest.main()
