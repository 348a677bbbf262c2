"""Recording as a user does it: the Record button, real mouse input into another program, the status and
info lines, the window's colours; and the recording replayed to prove what it holds."""

import re
import time
import unittest

import app_driver as d
import harness as h

# Where the other program sits: right of Quorvel's window, clear of it.
TARGET = (600, 150, 800, 600)


class RecordingTest(d.AppTestCase):
    TARGET = TARGET

    def test_window_is_wide_enough_and_shows_the_theme_colours(self):
        main = self.app.main()
        left, top, right, _ = main["client"]
        self.assertGreaterEqual(right - left, 430)
        record = self.app.button("Record")["rect"]
        shot = self.session.screenshot("idle_colours")
        # The control panel's border runs 14 px in from the window's edge; its fill starts inside it.
        panel_left = left + 14
        button_mid_y = (record[1] + record[3]) // 2
        cases = {
            "header": ((left + 6, top + 6), d.BG),
            "panel": ((panel_left + 5, record[1] - 5), d.PANEL),
            "panel border": ((panel_left, button_mid_y), d.LINE),
        }
        for name, ((x, y), colour) in cases.items():
            with self.subTest(part=name):
                self.assertEqual(shot.pixel(x, y), colour)
        # Stop has nothing to stop at rest: it shows the muted look of a button that cannot act.
        for name, colour in [("Record", d.BLUE), ("Play", d.BLUE), ("Stop", d.PANEL)]:
            with self.subTest(button=name):
                self.assertEqual(self.app.button_colour(name, shot), colour)

        self.app.click_button("Record")
        self.app.wait_status("Recording — move and click normally")
        try:
            self.app.wait_button_colour("Recording", d.RED)
            self.app.wait_button_colour("Stop", d.SECONDARY)
            self.session.screenshot("recording_colours")
        finally:
            self.app.hotkey("F6")
        self.app.wait_status(r"Recorded \d+ events")
        self.app.wait_button_colour("Record", d.BLUE)

    def test_starting_and_stopping_without_touching_the_mouse_records_nothing(self):
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_status("Recording — move and click normally", mark=mark)
        time.sleep(0.5)
        self.app.hotkey("F6")
        n, shot = self.app.wait_recorded(mark)
        self.assertEqual((n, d.QuorvelApp.info_of(shot)), (0, "No recording yet"))

    def test_every_button_and_the_wheel_are_counted_and_replay_at_the_pixels_they_were_made(self):
        s = self.session
        left, top, w, _ = TARGET
        self.app.click_button("Record")
        started = self.app.wait_status("Recording — move and click normally").at
        s.path([(left + 40 + 25 * i, top + 60 + 15 * i) for i in range(12)], step_delay=0.02)
        actions = [(h.LEFT, 100, 100), (h.RIGHT, 220, 130), (h.MIDDLE, 340, 160), (h.X1, 460, 190),
                   (h.X2, 580, 220)]
        for button, dx, dy in actions:
            s.click(left + dx, top + dy, button)
            time.sleep(0.1)
        s.move(left + w // 2, top + 300)
        s.wheel(2)
        s.wheel(-2)
        during = len(self.target.wait_event("WM_MOUSEWHEEL", count=4))
        wheeled = time.monotonic()
        self.assertEqual(during, 4)
        # The info line counts up while the recording runs.
        live = self.app.wait_info(r"\d+ events · 5 clicks · [\d.]+ s")
        self.assertIsNotNone(live)

        mark = self.app.watch.mark()
        self.app.click_button("Recording")
        stopped = self.app.wait_status(r"Recorded \d+ events", mark=mark).at
        n, shot = self.app.wait_recorded(mark)
        info = re.fullmatch(r"(\d+) events · (\d+) clicks · ([\d.]+) s", d.QuorvelApp.info_of(shot))
        self.assertIsNotNone(info, d.QuorvelApp.info_of(shot))
        self.assertEqual(int(info.group(1)), n)
        # Five presses in the target; the press on Record that stopped the recording is no part of it.
        self.assertEqual(int(info.group(2)), 5)
        # Ten buttons events, four wheel steps and the moves between; the way to Record is left out too,
        # so the recording ends with the last wheel step.
        self.assertGreater(n, 10 + 4)
        self.assertAlmostEqual(float(info.group(3)), wheeled - started, delta=1.0)

        recorded = d.button_log(self.target)
        self.assertEqual([e[0] for e in recorded],
                         ["WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_RBUTTONDOWN", "WM_RBUTTONUP", "WM_MBUTTONDOWN",
                          "WM_MBUTTONUP", "WM_XBUTTONDOWN", "WM_XBUTTONUP", "WM_XBUTTONDOWN", "WM_XBUTTONUP"]
                         + ["WM_MOUSEWHEEL"] * 4)

        # Replayed, the same messages arrive at the same pixels, X button numbers and wheel deltas included.
        self.target.stop()
        self.target = self.session.start_click_target(*TARGET)
        self.addCleanup(self.target.stop)
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(stopped - started))
        self.assertEqual(d.button_log(self.target), recorded)


    def test_replaying_the_click_that_stopped_the_recording_starts_no_new_recording(self):
        # The click on Record that stopped the recording is left out of it; were it in, the playback
        # would end by pressing Record, before or after the window acts on that click.
        self.app.click_button("Record")
        self.app.wait_status("Recording — move and click normally")
        self.session.click(TARGET[0] + 100, TARGET[1] + 100)
        self.app.wait_info(r"\d+ events · 1 clicks · [\d.]+ s")
        mark = self.app.watch.mark()
        self.app.click_button("Recording")
        _, shot = self.app.wait_recorded(mark)
        info = d.QuorvelApp.info_of(shot)
        # One replay shows the fault about every other time; three rarely miss it.
        for _ in range(3):
            mark = self.app.watch.mark()
            self.app.hotkey("F7")
            self.app.wait_playback_end(mark, d.playback_timeout(2))
            self.app.wait_input_handled()
            self.assertEqual((self.app.record_button()["text"], self.app.status, self.app.info),
                             ("● Record", "Idle", info),
                             f"after the replay the status line showed {self.app.statuses_since(mark)}")

    def test_a_long_recording_with_idle_spells_and_bursts_raises_no_alarm_and_replays_without_one(self):
        # The recorder watches raw input for a hook that Windows removed, and the window watches the
        # program in front for one run as administrator: neither may fire for a live hook and an
        # ordinary window, through idle spells, fast bursts, clicks and a long hold.
        s = self.session
        left, top, w, hgt = TARGET
        fast = [(left + 20 + (i * 37) % (w - 40), top + 20 + (i * 53) % (hgt - 40)) for i in range(150)]

        def act():
            began = time.monotonic()
            for spell in range(4):
                s.path(fast, step_delay=0.003)            # a burst well above the 120 Hz move throttle
                for i in range(5):
                    s.click(left + 60 + 40 * i, top + 80 + 30 * spell)
                time.sleep(4.0)                           # idle: no input at all
                s.move(left + 100, top + 400)
                s.down()                                  # a long hold, as a slow drag
                s.path([(left + 100 + 10 * i, top + 400) for i in range(20)], step_delay=0.05)
                time.sleep(1.5)
                s.up()
            rest = 31.0 - (time.monotonic() - began)
            if rest > 0:
                time.sleep(rest)

        mark = self.app.watch.mark()
        n = self.app.record(act)
        statuses = self.app.statuses_since(mark)
        self.assertEqual(statuses[statuses.index("Recording — move and click normally"):],
                         ["Recording — move and click normally", f"Recorded {n} events"], statuses)
        info = re.fullmatch(r"(\d+) events · (\d+) clicks · ([\d.]+) s", self.app.info)
        self.assertIsNotNone(info, self.app.info)
        self.assertEqual(int(info.group(2)), 4 * 6)
        self.assertGreaterEqual(float(info.group(3)), 30.0)

        # Replayed into the same ordinary window: the clicks arrive and no box says anything.
        recorded = [e[0] for e in d.button_log(self.target)]
        self.target.stop()
        self.target = self.session.start_click_target(*TARGET)
        self.addCleanup(self.target.stop)
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(float(info.group(3))))
        self.assertEqual([e[0] for e in d.button_log(self.target)], recorded)
        statuses = self.app.statuses_since(mark)
        self.assertFalse([t for t in statuses if "administrator" in t or "refused" in t], statuses)
        self.assertEqual(self.app.watch.latest().dialogs(), [])


if __name__ == "__main__":
    unittest.main()
