"""Quorvel.exe starts, shows its themed window, and ends cleanly when the user closes that window."""

import sys
import time
import unittest

import harness as h

BG = "#041A34"
# The header and every panel keep 14 px of window background on the left.
MARGIN = 14


class AppWindowTest(unittest.TestCase):
    def setUp(self):
        self.session = h.Session(self.id().split(".", 1)[1])
        self.addCleanup(self.session.close)  # also when setUp fails, which skips tearDown
        self.session.__enter__()
        started = time.monotonic()
        self.app = self.session.start_app()
        self.win = self.session.wait_settled_window(h.APP_TITLE, timeout=60, owner=self.app)
        self.startup_s = time.monotonic() - started
        print(f"\n  desktop {self.session.desktop_ready_s:.1f} s, app window {self.startup_s:.1f} s",
              file=sys.stderr, end=" ")

    def test_window_opens_with_its_title_and_dark_background(self):
        left, top, right, bottom = self.win.client
        self.assertGreaterEqual(right - left, 430)
        self.assertGreater(bottom - top, 100)
        strip = [(left + dx, y) for dx in (2, MARGIN // 2, MARGIN - 2) for y in range(top + 1, bottom - 1, 7)]
        wrong = []

        def painted():
            nonlocal wrong
            shot = self.session.screenshot("window")
            wrong = [(x, y, shot.pixel(x, y)) for x, y in strip if shot.pixel(x, y) != BG]
            return not wrong

        # The first paint may still be on its way when the window shows.
        try:
            h.wait_until(painted, 10, "the window's left margin in the background colour", interval=0.3)
        except h.HarnessError:
            self.fail(f"left margin not {BG}: {wrong[:5]} ... ({len(wrong)} of {len(strip)} points)")
        self.assertTrue(self.app.running())

    def test_clicking_the_close_box_ends_the_program_cleanly(self):
        self.assertIsNotNone(self.win.close_box, "no close box found in the caption")
        self.session.click(*self.win.close_box)
        self.assertEqual(self.app.wait_exit(20), 0)
        self.session.wait_no_window(h.APP_TITLE)

    def test_alt_f4_ends_the_program_cleanly(self):
        left, top, _, _ = self.win.client
        # A click on the bare header gives the window the keyboard without pressing any control.
        self.session.click(left + MARGIN // 2, top + 4)
        self.session.wait_window(h.APP_TITLE, timeout=10, condition=lambda w: w.foreground)
        self.session.key("alt+F4")
        self.assertEqual(self.app.wait_exit(20), 0)
        self.session.wait_no_window(h.APP_TITLE)


if __name__ == "__main__":
    unittest.main()
