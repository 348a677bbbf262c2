"""Quorvel.exe starts, shows its themed window, and ends cleanly when the user closes that window."""

import sys
import time
import unittest

import app_driver as d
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


class WidgetLookTest(d.AppTestCase):
    """What the widgets show as the user's mouse and keyboard reach them."""

    def row_is(self, shot: h.Image, control: dict, dy: int, colour: str) -> bool:
        left, top, right, _ = control["rect"]
        return shot.count(colour, (left, top + dy, right, top + dy + 1)) == right - left

    def test_focus_shows_after_tab_and_not_after_a_click(self):
        move = self.app.control(r"Replay cursor movement.*")
        # Tab passes over Save, muted with nothing recorded, to Load.
        load = self.app.button("Load")
        self.app.click_control(r"Replay cursor movement.*")
        self.app.wait(lambda s: s.main()["foreground"], 10, "the window in front")
        time.sleep(0.5)
        shot = self.session.screenshot("clicked")
        # A focus rectangle runs along a check box's top row and 3 px inside a button.
        self.assertTrue(self.row_is(shot, move, 0, d.PANEL), "focus shown after a click")
        self.assertTrue(self.row_is(shot, load, 3, d.SECONDARY))
        self.session.key("Tab")
        h.wait_until(lambda: not self.row_is(self.session.screenshot(save=False), load, 3, d.SECONDARY), 5,
                     "a focus rectangle on Load after Tab", interval=0.2)
        shot = self.session.screenshot("tabbed")
        self.assertTrue(self.row_is(shot, move, 0, d.PANEL), "the focus rectangle stayed behind")

    def test_slider_thumb_has_an_edge_and_lights_up_under_the_pointer(self):
        slider = self.app.control(r"", "msctls_trackbar32")
        left, top, right, bottom = slider["rect"]
        thumb = 20
        thumb_left = left + round((20 - 5) * (right - left - thumb) / (400 - 5))  # at 1.00x, as MulDiv rounds
        mid = (thumb_left + thumb // 2, (top + bottom) // 2)
        self.session.move(1900, 1000)
        h.wait_until(lambda: self.session.screenshot(save=False).pixel(*mid) == d.PANEL, 5, "the thumb at rest")
        shot = self.session.screenshot("rest")
        self.assertEqual(shot.pixel(thumb_left, mid[1]), d.INK3)  # the edge
        self.assertEqual(shot.pixel(thumb_left - 1, mid[1]), BG)
        self.session.move(*mid)
        h.wait_until(lambda: self.session.screenshot(save=False).pixel(*mid) == d.CYAN, 5, "the thumb lit under the pointer")
        self.session.move(1900, 1000)
        h.wait_until(lambda: self.session.screenshot(save=False).pixel(*mid) == d.PANEL, 5, "the thumb at rest again")


if __name__ == "__main__":
    unittest.main()
