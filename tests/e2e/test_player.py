"""The player end to end: recordings replayed by replay.exe (the real Player, SendInput and waiter)
reach a program in the Wine desktop at exactly the recorded pixels, in order, with the recorded gaps."""

import re
import time
import unittest

import harness as h

# Pixels by the desktop's left and top edges, where rounding to the nearest absolute value lands one short.
EDGE = [1, 2, 3, 8, 9, 16, 23]
# Message delivery under Wine adds a few milliseconds of its own; this bounds it generously.
GAP_TOLERANCE_MS = 60.0


def events_arg(events):
    return "; ".join(" ".join(str(v) for v in e) for e in events)


class PlayerEndToEndTest(h.SessionTestCase):
    def setUp(self):
        # From the desktop's very corner, so that the edge pixels fall inside it.
        self.target = self.session.start_click_target(0, 0, 900, 700, moves=True)
        self.addCleanup(self.target.stop)

    def replay(self, events, *options, timeout=60.0):
        p = self.session.start_program(self.session.tool("replay"), "--events", events_arg(events), *options)
        self.assertEqual(p.wait_exit(timeout), 0, p.output())
        return p.output().splitlines()

    def buttons(self, count):
        """The target's button and wheel messages once count of them have come."""
        h.wait_until(lambda: len(self.button_log()) >= count, 10, f"{count} button messages")
        return self.button_log()

    def button_log(self):
        return [e for e in self.target.button_events() if e.name != "WM_MOUSEMOVE"]

    def assert_gaps(self, got, recorded_times, speed=1.0):
        for i in range(1, len(got)):
            with self.subTest(gap=i):
                want = 1000.0 * (recorded_times[i] - recorded_times[i - 1]) / speed
                self.assertAlmostEqual(got[i].ms - got[i - 1].ms, want, delta=GAP_TOLERANCE_MS)

    def test_every_button_lands_on_the_recorded_pixel_in_order_with_recorded_gaps(self):
        codes = [("l", "WM_LBUTTON", []), ("r", "WM_RBUTTON", []), ("m", "WM_MBUTTON", []),
                 ("x1", "WM_XBUTTON", ["1"]), ("x2", "WM_XBUTTON", ["2"])]
        events, expected, times = [(0.0, "mv", 500, 500)], [], []
        t = 0.1
        # Every button on an edge pixel, and then each edge pixel with the left button.
        points = [(EDGE[i], EDGE[-1 - i]) for i in range(len(codes))] + [(k, k) for k in EDGE]
        for i, (x, y) in enumerate(points):
            code, message, detail = codes[i] if i < len(codes) else codes[0]
            events += [(round(t, 3), code + "d", x, y), (round(t + 0.08, 3), code + "u", x, y)]
            expected += [(message + "DOWN", x, y, detail), (message + "UP", x, y, detail)]
            times += [t, t + 0.08]
            t += 0.17
        events.append((round(t, 3), "wh", 300, 200, -120))
        expected.append(("WM_MOUSEWHEEL", 300, 200, ["-120"]))
        times.append(t)

        self.replay(events)
        got = self.buttons(len(expected))
        self.assertEqual([(e.name, e.x, e.y, e.args[2:]) for e in got], expected)
        self.assert_gaps(got, times)

    def test_a_drag_presses_moves_along_the_path_and_releases_at_its_end(self):
        path = [(100 + 30 * i, 100 + 20 * i) for i in range(11)]
        events = [(0.0, "ld", *path[0])]
        events += [(round(0.05 * i, 3), "mv", x, y) for i, (x, y) in enumerate(path[1:], 1)]
        events.append((0.6, "lu", *path[-1]))
        self.replay(events)
        got = self.buttons(2)
        self.assertEqual([(e.name, e.x, e.y) for e in got],
                         [("WM_LBUTTONDOWN", *path[0]), ("WM_LBUTTONUP", *path[-1])])
        moves = [(e.x, e.y) for e in self.target.events("WM_MOUSEMOVE") if got[0].ms < e.ms < got[1].ms]
        self.assertTrue(moves, "no move between the press and the release")
        self.assertTrue(set(moves) <= set(path), moves)
        self.assertAlmostEqual(got[1].ms - got[0].ms, 600.0, delta=GAP_TOLERANCE_MS)

    def test_at_twenty_times_a_long_path_keeps_time_and_every_press_lands(self):
        # 30 s of 100 Hz motion between two clicks asks for 2000 inputs a second at 20x, more than
        # SendInput keeps up with under Wine: moves that are already stale are left out, the clicks
        # never, and the second click still comes 1.5 s after the first.
        path = [(100 + (i * 7) % 700, 100 + (i * 3) % 500) for i in range(2990)]
        events = [(0.0, "ld", 50, 60), (0.05, "lu", 50, 60)]
        events += [(round(0.1 + 0.01 * i, 3), "mv", x, y) for i, (x, y) in enumerate(path)]
        events += [(30.0, "ld", 800, 650), (30.05, "lu", 800, 650)]
        # Too long for a command line: from a file.
        recording = self.session.artifacts / "long_path.txt"
        recording.write_text("\n".join(" ".join(str(v) for v in e) for e in events) + "\n")
        p = self.session.start_program(self.session.tool("replay"), h.win_path(recording), "--speed", "20")
        self.assertEqual(p.wait_exit(60.0), 0, p.output())
        got = self.buttons(4)
        self.assertEqual([(e.name, e.x, e.y) for e in got],
                         [("WM_LBUTTONDOWN", 50, 60), ("WM_LBUTTONUP", 50, 60),
                          ("WM_LBUTTONDOWN", 800, 650), ("WM_LBUTTONUP", 800, 650)])
        # Timed from when each was due, not from the send before it: no lateness adds up.
        self.assertAlmostEqual(got[2].ms - got[0].ms, 1500.0, delta=GAP_TOLERANCE_MS)
        moves = [(e.x, e.y) for e in self.target.events("WM_MOUSEMOVE") if got[1].ms < e.ms < got[2].ms]
        self.assertTrue(moves, "no move between the clicks")
        self.assertTrue(set(moves) <= set(path) | {(50, 60)}, set(moves) - set(path))

    def test_speed_two_halves_the_gaps(self):
        times = [0.0, 0.3, 0.6, 0.9]
        # The two clicks far enough apart to be no double-click: on one spot, 300 ms would make one
        # of them, and the second would wait until just beyond the double-click time instead.
        events = [(t, "ld" if i % 2 == 0 else "lu", 400 + 100 * (i // 2), 300) for i, t in enumerate(times)]
        self.replay(events, "--speed", "2")
        got = self.buttons(4)
        self.assert_gaps(got, times, speed=2.0)

    def test_countdown_then_passes_then_done_in_the_status_messages(self):
        out = self.replay([(0.0, "ld", 400, 300), (0.1, "lu", 400, 300)], "--repeat", "2", "--gap", "0.3")
        lines = [re.match(r"([\d.]+) (.*)", line).groups() for line in out if re.match(r"[\d.]+ ", line)]
        texts = [text for _, text in lines]
        self.assertEqual(texts, ["status Starting in 3\u2026 warning", "status Starting in 2\u2026 warning",
                                 "status Starting in 1\u2026 warning", "status Playing \u2014 pass 1 of 2 success",
                                 "status Playing \u2014 pass 2 of 2 success", "done"])
        ms = [float(m) for m, _ in lines]
        # One second per countdown step; tolerances cover the tool's 5 ms polling of the queue.
        self.assertAlmostEqual(ms[3] - ms[0], 3000.0, delta=100.0)
        self.assertEqual(len(self.buttons(4)), 4)

    def test_stop_mid_drag_releases_without_sending_the_pending_event(self):
        # The stop comes during the long wait before the release at (600, 600): that release is never
        # sent, and the clean-up's release, which has no position, ends the drag where the pointer is.
        events = [(0.0, "ld", 200, 200), (0.1, "mv", 250, 240), (5.0, "lu", 600, 600)]
        out = self.replay(events, "--stop-after", "3.8")
        got = self.buttons(2)
        self.assertEqual([e.name for e in got], ["WM_LBUTTONDOWN", "WM_LBUTTONUP"])
        self.assertEqual((got[0].x, got[0].y), (200, 200))
        # Wine's display echo of the press's own move can still stand as the pointer position for an
        # input without one, so the release may come at either point of this drag, never at the end.
        self.assertIn((got[1].x, got[1].y), {(250, 240), (200, 200)})
        self.assertEqual(out[-1].split()[1:], ["done"])
        words = [line.split()[1] for line in out]
        self.assertLess(words.index("stop"), words.index("done"))
        time.sleep(0.5)
        self.assertEqual(len(self.button_log()), 2, "something was sent after the stop")

    def test_auto_clicker_clicks_where_the_pointer_is(self):
        self.session.move(520, 410)
        self.replay([], "--fixed", "--interval", "0.2", "--repeat", "3")
        got = self.buttons(6)
        self.assertEqual([(e.name, e.x, e.y) for e in got],
                         [("WM_LBUTTONDOWN", 520, 410), ("WM_LBUTTONUP", 520, 410)] * 3)


if __name__ == "__main__":
    unittest.main()
