"""Playback and the hotkeys as a user meets them: F6 to record, F7 to replay into another program, F8 and
Esc to stop, the Play button's two looks, the status line's course, the auto-clicker, repeats, and
quitting in the middle of a playback."""

import json
import re
import statistics
import time
import unittest

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
LEFT, TOP = TARGET[0], TARGET[1]

NOTHING_TO_REPLAY = ("Nothing to replay.\n\nThe recording holds only pointer moves, and “Replay cursor movement” is "
                     "off.\n\nTick “Replay cursor movement”, or record some clicks.")


def drag_path(n: int = 15):
    return [(LEFT + 80 + 30 * i, TOP + 100 + 18 * i) for i in range(n)]


class PlaybackTest(d.AppTestCase):
    TARGET = TARGET
    TARGET_MOVES = True

    def record_slow_drag(self, seconds: float = 4.0) -> tuple[list[tuple[int, int]], float]:
        """Records a left-button drag that holds the button down for about that long; returns its path
        and how long the button was down as the target saw it, in ms."""
        s = self.session
        path = drag_path(20)

        def drag():
            s.move(*path[0])
            s.down(h.LEFT)
            s.path(path[1:], step_delay=seconds / len(path))
            s.up(h.LEFT)

        self.app.record(drag)
        down, up = self.target.events("WM_LBUTTONDOWN")[0], self.target.events("WM_LBUTTONUP")[0]
        return path, up.ms - down.ms

    def start_playback(self) -> int:
        """Presses F7 and waits for the first pass; returns the watch mark taken before the press."""
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status("Playing — pass 1 of 1", timeout=d.COUNTDOWN_S + 5, mark=mark)
        return mark

    def assert_no_button_left_down(self) -> None:
        """A real click afterwards arrives as a plain press and release, as it would without the program."""
        before = len(self.target.button_events())
        x, y = LEFT + 700, TOP + 500
        self.session.click(x, y)
        h.wait_until(lambda: len(self.target.button_events()) >= before + 2, 5, "the real click in the target")
        self.assertEqual(d.button_log(self.target)[before:], [("WM_LBUTTONDOWN", x, y), ("WM_LBUTTONUP", x, y)])

    # --- F6, F7 and what comes out -----------------------------------------------------------

    def test_f7_replays_a_drag_and_a_click_at_their_pixels_with_the_drags_moves(self):
        s = self.session
        path = drag_path()
        click = (LEFT + 650, TOP + 120)

        def act():
            s.move(*path[0])
            s.down(h.LEFT)
            s.path(path[1:], step_delay=0.03)
            s.up(h.LEFT)
            time.sleep(0.2)
            s.click(*click)
            time.sleep(0.2)

        self.app.record(act)
        recorded = d.button_log(self.target)
        self.assertEqual(recorded, [("WM_LBUTTONDOWN", *path[0]), ("WM_LBUTTONUP", *path[-1]),
                                    ("WM_LBUTTONDOWN", *click), ("WM_LBUTTONUP", *click)])

        self.fresh_target()
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(re.escape(d.countdown(3)), mark=mark)
        self.assertEqual(self.app.play_button()["text"], "■ Stop")
        h.wait_until(lambda: self.app.colour_of(self.app.play_button()) == d.AMBER, 5, "the Play button in amber",
                     interval=0.1)
        self.app.wait_playback_end(mark, d.playback_timeout(3))
        self.assertEqual(self.app.play_button()["text"], "▶ Play")
        self.assertEqual(self.app.colour_of(self.app.play_button()), d.BLUE)

        shown = self.app.statuses_since(mark)
        self.assertEqual(shown[shown.index(d.countdown(3)):],
                         [d.countdown(3), d.countdown(2), d.countdown(1), "Playing — pass 1 of 1", "Idle"])
        self.assertEqual(d.button_log(self.target), recorded)
        # While the button is down the target follows the drag along its path, in order.
        events = self.target.events()
        down = next(i for i, e in enumerate(events) if e.name == "WM_LBUTTONDOWN")
        up = next(i for i, e in enumerate(events) if e.name == "WM_LBUTTONUP")
        moves = [(e.x, e.y) for e in events[down:up] if e.name == "WM_MOUSEMOVE"]
        # Under load Wine's display can echo where the pointer stood before the playback (the
        # recording's last click) once more after the press; the player never sends that point here.
        moves = [m for m in moves if m != click]
        self.assertGreaterEqual(len(moves), 5, "too few moves during the replayed drag")
        self.assertTrue(set(moves) <= set(path), f"moves off the recorded path: {moves}")
        self.assertEqual(moves, sorted(moves), "the drag's moves came out of order")

    # --- stopping ------------------------------------------------------------------------------

    def assert_key_stops_the_drag(self, key: str) -> None:
        """Replays a slow drag, presses key half a second into it, and checks that the drag ends there:
        released early and where it had got to, and nothing of the rest of the recording comes out."""
        path, held_ms = self.record_slow_drag()
        self.fresh_target()
        self.start_playback()
        down = self.target.wait_event("WM_LBUTTONDOWN", timeout=5)[0]
        time.sleep(0.5)
        before_key = self.app.watch.mark()
        self.app.hotkey(key)
        up = self.target.wait_event("WM_LBUTTONUP", timeout=5)[0]
        # The recording's own release would come held_ms after the press, at the path's end.
        self.assertLess(up.ms - down.ms, held_ms - 1000, f"released as recorded, not by {key}")
        self.assertIn((up.x, up.y), path[:len(path) // 2], "not released where the drag had got to")
        self.app.wait_stopped(before_key)
        # Nothing more of the recording comes out after the release, until well after its drag would
        # have ended.
        time.sleep((held_ms - (up.ms - down.ms)) / 1000 + 1.0)
        self.assertEqual([e for e in self.target.events() if e.ms > up.ms], [])
        self.assert_no_button_left_down()

    def test_f8_mid_playback_stops_it_and_releases_the_held_button(self):
        self.assert_key_stops_the_drag("F8")

    def test_esc_stops_a_playback(self):
        self.assert_key_stops_the_drag("Escape")

    def test_esc_does_not_stop_a_recording(self):
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_status("Recording — move and click normally", mark=mark)
        self.app.hotkey("Escape")
        self.session.click(LEFT + 100, TOP + 100)
        self.app.wait_info(r"\d+ events · 1 clicks · [\d.]+ s")
        self.assertEqual(self.app.status, "Recording — move and click normally")
        self.assertEqual(self.app.record_button()["text"], "● Recording")
        self.app.hotkey("F6")
        n, _ = self.app.wait_recorded(mark)
        # The hotkeys' commands run in turn: had Esc ended the recording, however late, this F6 would have
        # begun another instead of ending the one recording.
        shown = self.app.statuses_since(mark)
        self.assertEqual(shown[shown.index("Recording — move and click normally"):],
                         ["Recording — move and click normally", f"Recorded {n} events"])

    def test_f6_during_a_playback_does_nothing(self):
        self.record_slow_drag(seconds=2.0)
        self.fresh_target()
        mark = self.start_playback()
        self.app.hotkey("F6")
        self.app.wait_playback_end(mark, d.playback_timeout(2))
        time.sleep(0.3)
        self.assertNotIn("Recording — move and click normally", self.app.statuses_since(mark))
        self.assertEqual(self.app.record_button()["text"], "● Record")
        self.assertEqual(self.app.colour_of(self.app.record_button()), d.BLUE)
        # The whole drag came out: the F6 press did not cut it short.
        self.assertEqual([e[0] for e in d.button_log(self.target)], ["WM_LBUTTONDOWN", "WM_LBUTTONUP"])

    # --- options ------------------------------------------------------------------------------

    def test_fixed_interval_with_nothing_recorded_clicks_at_the_pointer_at_the_interval(self):
        interval_ms = 200
        self.app.choose("Fixed interval (ignore recorded gaps)")
        self.app.wait(lambda s: s.child("Click every") is not None, 5, "the interval row")
        self.assertIsNone(self.app.watch.latest().child("1.00×"), "the speed row is still shown")
        self.app.type_into("Click every", str(interval_ms))
        self.app.choose("Forever")
        first, second = (LEFT + 200, TOP + 200), (LEFT + 500, TOP + 350)
        self.session.move(*first)

        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status("Playing — pass 1", timeout=d.COUNTDOWN_S + 5, mark=mark)
        time.sleep(1.5)
        self.session.move(*second)
        time.sleep(1.5)
        before_stop = self.app.watch.mark()
        self.app.hotkey("F8")
        self.app.wait_stopped(before_stop)
        # The player releases what it pressed before it says it is done; the target logs it soon after.
        h.wait_until(lambda: len(self.target.events("WM_LBUTTONDOWN")) == len(self.target.events("WM_LBUTTONUP")),
                     5, "a release for every press in the target")

        downs = [e for e in self.target.events() if e.name == "WM_LBUTTONDOWN"]
        ups = [e for e in self.target.events() if e.name == "WM_LBUTTONUP"]
        self.assertEqual(len(downs), len(ups))
        # About three seconds at one click each 200 ms.
        self.assertGreaterEqual(len(downs), 10)
        self.assertLessEqual(len(downs), 18)
        gaps = [b.ms - a.ms for a, b in zip(downs, downs[1:])]
        self.assertAlmostEqual(statistics.median(gaps), interval_ms, delta=50)
        # The pointer is read before every click: the clicks followed it.
        places = [(e.x, e.y) for e in downs]
        self.assertEqual(places[0], first)
        self.assertEqual(places[-1], second)
        self.assertTrue(set(places) <= {first, second}, places)
        switch = places.index(second)
        self.assertTrue(all(p == second for p in places[switch:]), places)

    def test_a_drag_held_across_f6_replays_its_press_and_release_in_every_pass(self):
        # F6 ends the recording while the button is still down: the recording closes the drag with
        # its release, so pass 1's drag does not run on through passes 2 and 3.
        s = self.session
        path = drag_path(10)
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_status("Recording — move and click normally", mark=mark)
        s.move(*path[0])
        s.down(h.LEFT)
        s.path(path[1:], step_delay=0.03)
        self.target.wait_event("WM_LBUTTONDOWN")
        mark = self.app.watch.mark()
        try:
            self.app.hotkey("F6")
            self.app.wait_recorded(mark)
        finally:
            s.up(h.LEFT)
        self.app.type_into("times", "3", before=True)
        self.assertEqual(self.replay_into_fresh_target(3 * 1.0),
                         [("WM_LBUTTONDOWN", *path[0]), ("WM_LBUTTONUP", *path[-1])] * 3)

    def test_repeat_two_with_a_pause_plays_two_passes(self):
        click = (LEFT + 300, TOP + 300)
        pause_s = 1.0

        def act():
            self.session.click(*click)
            time.sleep(0.2)

        self.app.record(act)
        self.fresh_target()
        self.app.type_into("times", "2", before=True)
        self.app.type_into("Pause between passes", str(pause_s))
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(2 * 1.0 + pause_s))

        shown = self.app.statuses_since(mark)
        self.assertEqual(shown[shown.index(d.countdown(3)):],
                         [d.countdown(3), d.countdown(2), d.countdown(1), "Playing — pass 1 of 2",
                          "Playing — pass 2 of 2", "Idle"])
        self.assertEqual(d.button_log(self.target), [("WM_LBUTTONDOWN", *click), ("WM_LBUTTONUP", *click)] * 2)
        downs = self.target.events("WM_LBUTTONDOWN")
        self.assertGreaterEqual(downs[1].ms - downs[0].ms, 1000 * pause_s)

    # --- passes that take no time -------------------------------------------------------------

    def test_f8_ends_a_forever_playback_whose_passes_take_no_time(self):
        # One move at one moment, forever, no pause: the passes follow each other as fast as the
        # player can send, and each one announces itself.
        crafted = self.app.recordings / "one_moment.json"
        crafted.write_text(json.dumps({"version": 1, "events": [[0.0, "mv", LEFT + 400, TOP + 300, 0]]}))
        self.app.use_file_dialog("Load", d.LOAD_TITLE, crafted.name)
        self.app.wait_status("Loaded one_moment.json")
        self.app.choose("Forever")
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(r"Playing — pass \d+", timeout=d.COUNTDOWN_S + 5, mark=mark)

        def pass_shown(shot: d.Snapshot) -> int:
            m = re.fullmatch(r"Playing — pass (\d+)", self.app.status_of(shot) or "")
            return int(m.group(1)) if m else 0

        # Passes by the thousand, however long a loaded machine takes for them.
        self.app.wait(lambda shot: pass_shown(shot) > 1000, 60, "pass 1001 on the status line", mark)

        before_stop = self.app.watch.mark()
        pressed = self.app.hotkey("F8")
        # How soon is the stop-latency bench's to measure; here, that a stop lands between passes that
        # follow each other with no wait at all.
        ended = self.app.wait_stopped(before_stop)
        passes = [int(m.group(1)) for m in (re.fullmatch(r"Playing — pass (\d+)", t or "")
                                              for t in self.app.statuses_since(mark)) if m]
        # The window kept showing the passes as they went, and they really came by the thousand.
        self.assertGreater(len(passes), 10, passes)
        self.assertGreater(max(passes), 1000, passes)
        peak = self.app.process.peak_memory_mb()
        print(f"\n  F8 to idle {1000 * (ended.at - pressed):.0f} ms, {max(passes)} passes, peak {peak:.0f} MB", end=" ")
        self.assertLess(peak, 200)
        # Still answering: the next command acts at once.
        self.app.click_button("Clear")
        self.app.wait_status("Cleared")

    def test_f7_with_only_pointer_moves_and_movement_replay_off_explains_instead_of_playing(self):
        path = drag_path(10)
        self.app.record(lambda: self.session.path(path, step_delay=0.05))
        self.app.wait_info(r"\d+ events · 0 clicks · [\d.]+ s")
        self.app.choose("Replay cursor movement (needed for drags)")  # now off
        self.app.choose("Forever")
        self.fresh_target()
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        box = self.app.wait_dialog(mark=mark)
        self.assertEqual(self.app.dialog_text(box).replace("\r\n", "\n"), NOTHING_TO_REPLAY)
        self.app.press_dialog_button(box, "OK")
        self.app.wait_no_dialog()
        self.assertNotIn(d.countdown(3), self.app.statuses_since(mark))
        self.assertEqual(self.app.play_button()["text"], "▶ Play")
        self.assertEqual(self.target.button_events(), [])
        self.assertEqual([e for e in self.target.events("WM_MOUSEMOVE") if (e.x, e.y) in path], [])

        # With the moves replayed again the same recording plays, and its moves reach the target.
        self.app.choose("Replay cursor movement (needed for drags)")
        logged = len(self.target.events())
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status("Playing — pass 2", timeout=d.COUNTDOWN_S + 10, mark=mark)
        before_stop = self.app.watch.mark()
        self.app.hotkey("F8")
        self.app.wait_stopped(before_stop)
        moves = {(e.x, e.y) for e in self.target.events()[logged:] if e.name == "WM_MOUSEMOVE"}
        self.assertTrue(moves and moves <= set(path), moves)

    # --- quitting -----------------------------------------------------------------------------

    def record_right_drag(self) -> list[tuple[int, int]]:
        s = self.session
        path = drag_path(20)

        def drag():
            s.move(*path[0])
            s.down(h.RIGHT)
            s.path(path[1:], step_delay=0.2)
            s.up(h.RIGHT)

        self.app.record(drag)
        return path

    def test_a_close_request_during_a_playback_releases_the_held_button(self):
        path = self.record_right_drag()
        self.fresh_target()
        self.start_playback()
        self.target.wait_event("WM_RBUTTONDOWN", timeout=5)
        # What the close box sends, without the click that comes with it (see the case below).
        mark = self.app.watch.mark()
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        # The playback ends, its button released, before the window asks about the unsaved recording.
        question = self.app.wait_close_question(mark)
        up = self.target.wait_event("WM_RBUTTONUP", timeout=5)
        self.app.press_dialog_button(question, "Don't save")
        self.assertEqual(self.app.process.wait_exit(20), 0)
        self.assertEqual(len(up), 1)
        # Released where the drag had got to, not at its recorded end.
        self.assertNotEqual((up[0].x, up[0].y), path[-1])
        self.assert_no_button_left_down()

    @h.expected_failure_in_steps
    def test_clicking_the_close_box_during_a_playback_releases_the_held_button(self):
        # A right-button drag: the user's own left click then presses and releases another button,
        # so the right button's release can only come from the program.
        self.record_right_drag()
        close_box = self.session.window(h.APP_TITLE).close_box  # hit-tested by wintext; the window stays put
        self.assertIsNotNone(close_box)
        self.fresh_target()
        self.start_playback()
        self.target.wait_event("WM_RBUTTONDOWN", timeout=5)
        mark = self.app.watch.mark()
        self.session.click(*close_box)
        self.app.press_dialog_button(self.app.wait_close_question(mark), "Don't save")
        self.assertEqual(self.app.process.wait_exit(20), 0)
        self.assert_no_button_left_down()
        # Under Wine the click on the close box takes the mouse from the target, which holds the
        # capture for its pressed button; the release the program sends without a position then goes
        # to the pointer's place, the close box, and the target never sees it.
        with self.expected_failure():
            self.assertEqual(len(self.target.wait_event("WM_RBUTTONUP", timeout=5)), 1)


if __name__ == "__main__":
    unittest.main()
