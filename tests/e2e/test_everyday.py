"""Everyday use as a new user goes about it: a recording ended by a click on the window itself, the state
the title shows while the window is covered, the file dialogs' suggestions, and closing with unsaved work."""

import re
import unittest
from typing import Optional

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
LEFT, TOP = TARGET[0], TARGET[1]
CLICK = (LEFT + 300, TOP + 250)


def title_of(s: d.Snapshot) -> str:
    main = s.main()
    return main["title"] if main else ""


class EverydayTest(d.AppTestCase):
    TARGET = TARGET

    def record_one_click(self) -> int:
        """F6, one click in the target, F6; returns the watch mark taken before."""
        mark = self.app.watch.mark()

        def click():
            self.session.click(*CLICK)
            self.target.wait_event("WM_LBUTTONUP")

        self.app.record(click)
        return mark

    # --- a click on Quorvel's own window is never part of the macro ------------------------------

    def end_by_clicking_and_replay_three_passes(self, end_button) -> None:
        self.app.type_into("times", "3", before=True)
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        began = self.app.wait_status("Recording — move and click normally", mark=mark)
        self.app.wait(lambda s: title_of(s) == "Quorvel — Recording", 5, "the title while recording", began.index)
        self.session.click(*CLICK)
        self.target.wait_event("WM_LBUTTONUP")
        self.session.click(*self.app.centre(end_button()))
        n, shot = self.app.wait_recorded(began.index + 1)
        # The click in the target and the moves before it; nothing of the click that ended it.
        self.assertIn(" · 1 clicks · ", d.QuorvelApp.info_of(shot))
        self.app.wait(lambda s: title_of(s) == "Quorvel", 5, "the title at rest")

        self.fresh_target()
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(3 * 2.0))
        shown = self.app.statuses_since(mark)
        self.assertEqual([t for t in shown if t.startswith("Playing")],
                         ["Playing — pass 1 of 3", "Playing — pass 2 of 3", "Playing — pass 3 of 3"])
        self.assertEqual(d.button_log(self.target), [("WM_LBUTTONDOWN", *CLICK), ("WM_LBUTTONUP", *CLICK)] * 3)
        # The title said so all along, where a covered window can still be seen.
        titles = []
        for s in self.app.watch.since(mark):
            if not titles or titles[-1] != title_of(s):
                titles.append(title_of(s))
        for want in ["Quorvel — Starting in 3…", "Quorvel — Starting in 1…", "Quorvel — Playing pass 2 of 3",
                     "Quorvel — Playing pass 3 of 3"]:
            self.assertIn(want, titles)
        self.assertEqual(titles[-1], "Quorvel")

    def test_a_recording_ended_by_clicking_stop_replays_all_three_passes(self):
        self.end_by_clicking_and_replay_three_passes(self.app.stop_button)

    def test_a_recording_ended_by_clicking_record_replays_all_three_passes(self):
        self.end_by_clicking_and_replay_three_passes(self.app.record_button)

    # --- the countdown says how to cancel it, there and in the title -------------------------------

    def test_the_countdown_says_how_to_cancel_and_esc_does(self):
        self.record_one_click()
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(re.escape(d.countdown(3)), mark=mark)
        self.app.wait(lambda s: title_of(s) == "Quorvel — Starting in 3…", 5, "the countdown in the title", mark)
        self.app.hotkey("Escape")
        self.app.wait_stopped(mark)
        self.app.wait(lambda s: title_of(s) == "Quorvel", 5, "the title at rest")
        self.assertEqual(self.target.button_events()[2:], [], "the cancelled playback clicked")

    # --- what cannot act looks so ------------------------------------------------------------------

    def test_during_a_playback_record_and_clear_are_disabled_and_a_load_says_the_playback_goes_on(self):
        self.record_one_click()
        # Saved, so that the Load has no unsaved recording to ask about (and stop the playback for).
        self.app.use_file_dialog("Save", d.SAVE_TITLE, "one.json")
        self.app.wait_status("Saved one.json", timeout=30)
        # A long pause after the first pass: time to act while the playback goes on and sends nothing.
        self.app.type_into("times", "2", before=True)
        self.app.type_into("Pause between passes", "60")
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status("Playing — pass 1 of 2", timeout=d.COUNTDOWN_S + 10, mark=mark)
        self.target.wait_event("WM_LBUTTONUP", count=2)
        self.app.wait_button_colour("Record", d.PANEL)
        self.app.wait_button_colour("Clear", d.PANEL)
        self.assertEqual(self.app.colour_of(self.app.stop_button()), d.SECONDARY)  # "■ Stop" is also Play's text
        self.app.click_button("Record")
        self.app.click_button("Clear")
        self.app.wait_input_handled()
        self.assertTrue(self.app.playing())
        self.assertFalse(self.app.recording())
        self.assertIn(" · 1 clicks · ", self.app.info)

        (self.app.recordings / "other.json").write_bytes(b'{"version": 1, "events": [[0.1, "mv", 5, 5, 0]]}')
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "other.json")
        self.app.wait_status(re.escape("Loaded for next Play: other.json"), timeout=30)
        self.assertTrue(self.app.playing())
        stopped = self.app.watch.mark()
        self.app.hotkey("F8")
        self.app.wait_stopped(stopped)
        self.app.wait_button_colour("Record", d.BLUE)
        self.app.wait_button_colour("Stop", d.PANEL)

    # --- the keyboard -----------------------------------------------------------------------------

    def focused(self) -> Optional[dict]:
        window = self.session.window(h.APP_TITLE)
        return next((c for c in window.children if c.get("focused")), None) if window else None

    def tab_to(self, pattern: str) -> dict:
        for _ in range(30):
            now = self.focused()
            if now is not None and re.fullmatch(pattern, now["text"]):
                return now
            self.session.key("Tab")
        raise h.HarnessError(f"Tab never reached {pattern!r}")

    def enter_records_nothing(self) -> None:
        """Enter on the focused Record starts a recording, Enter again ends it: the keys are no clicks."""
        mark = self.app.watch.mark()
        self.session.key("Return")
        began = self.app.wait_status("Recording — move and click normally", mark=mark)
        self.session.key("Return")
        n, _ = self.app.wait_recorded(began.index + 1)
        self.assertEqual(n, 0, "the keys were recorded as clicks")

    def test_tab_arrows_and_enter_work_as_in_any_dialog_and_the_focus_shows(self):
        main = self.app.main()
        left, top = main["client"][0], main["client"][1]
        # A click on the bare header gives the window the keyboard without pressing any control.
        self.session.click(left + 6, top + 4)
        self.session.wait_window(h.APP_TITLE, timeout=10, condition=lambda w: w.foreground)
        self.tab_to(re.escape("Use recorded timing"))
        self.session.key("Down")
        self.app.wait(lambda s: s.child("Click every") is not None, 10, "the interval row after Down")
        self.assertRegex(self.focused()["text"], r"Fixed interval.*")
        self.session.key("Up")
        self.app.wait(lambda s: s.child(r"[\d.]+×") is not None, 10, "the speed row after Up")

        record = self.tab_to(re.escape("● Record"))
        l, t, r, _ = record["rect"]
        # The ring, two pixels wide at 96 dpi, three pixels inside the button, in its ink.
        ring_row = lambda shot, dy: shot.count(d.INK, (l + 5, t + dy, r - 5, t + dy + 1)) == r - l - 10
        h.wait_until(lambda: ring_row(self.session.screenshot(save=False), 3), 5, "the focus ring on Record",
                     interval=0.2)
        shot = self.session.screenshot("focus_ring")
        self.assertTrue(ring_row(shot, 4))
        self.assertFalse(ring_row(shot, 5))
        self.enter_records_nothing()

    def wait_focus(self, pattern: str, what: str) -> None:
        h.wait_until(lambda: re.fullmatch(pattern, (self.focused() or {}).get("text", "")), 10, what, interval=0.1)

    def test_the_focus_is_never_nowhere_after_a_click_on_stop_or_a_box(self):
        # The click target opened in front: a click on the bare header brings the window back.
        main = self.app.main()
        self.session.click(main["client"][0] + 6, main["client"][1] + 4)
        self.wait_focus(re.escape("● Record"), "the focus on Record, where the window opened with it")
        # A box gives the focus back to the control that had it.
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_dialog(mark=mark)
        self.session.key("Return")
        self.app.wait_no_dialog()
        self.wait_focus(re.escape("● Record"), "the focus back on Record after the box")

        # Stop, disabled as its click ends the recording, hands the focus to Play.
        mark = self.app.watch.mark()
        self.session.key("Return")
        began = self.app.wait_status("Recording — move and click normally", mark=mark)
        self.session.click(*CLICK)
        self.target.wait_event("WM_LBUTTONUP")
        self.session.click(*self.app.centre(self.app.stop_button()))
        self.app.wait_recorded(began.index + 1)
        self.wait_focus(re.escape("▶ Play"), "the focus on Play after Stop")

        # The hotkeys and the keys go on working at once.
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(re.escape(d.countdown(3)), mark=mark)
        self.app.hotkey("Escape")
        self.app.wait_stopped(mark)
        self.session.key("shift+Tab")
        self.wait_focus(re.escape("● Record"), "Shift+Tab from Play to Record")
        self.enter_records_nothing()

    # --- file dialogs that help ------------------------------------------------------------------

    def name_field(self, title: str) -> str:
        """What the dialog suggests, once it has filled its name field."""
        return h.wait_until(lambda: (self.app.dialog_name_field(title) or {}).get("text"), 20,
                            f"the name field of {title!r} filled", interval=0.2)

    def test_file_dialogs_suggest_a_name_open_where_the_last_went_and_errors_name_the_file(self):
        self.record_one_click()
        elsewhere = self.app.app_dir / "elsewhere"
        elsewhere.mkdir(exist_ok=True)
        self.app.open_file_dialog("Save", d.SAVE_TITLE)
        self.assertRegex(self.name_field(d.SAVE_TITLE), r"recording \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.json")
        self.app.type_into_open_dialog(d.SAVE_TITLE, h.win_path(elsewhere / "first.json"))
        self.session.key("Return")
        self.app.wait_no_dialog(d.SAVE_TITLE)
        self.app.wait_status("Saved first.json", timeout=30)
        self.assertTrue((elsewhere / "first.json").is_file())

        # Load opens there, with that name: Enter alone loads the file, which is nowhere else.
        self.app.open_file_dialog("Load", d.LOAD_TITLE)
        self.assertEqual(self.name_field(d.LOAD_TITLE), "first.json")
        self.session.key("Return")
        self.app.wait_no_dialog(d.LOAD_TITLE)
        self.app.wait_status("Loaded first.json", timeout=30)

        (elsewhere / "bad.json").write_bytes(b"[1, 2]")
        mark = self.app.watch.mark()
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "bad.json")
        box = self.app.wait_dialog(mark=mark)
        self.assertTrue(self.app.dialog_text(box).replace("\r\n", "\n").startswith("Could not load “bad.json”.\n\n"),
                        self.app.dialog_text(box))
        self.app.press_dialog_button(box, "OK")
        self.app.wait_no_dialog()

    # --- closing with unsaved work ----------------------------------------------------------------

    def close_and_get_the_question(self) -> dict:
        mark = self.app.watch.mark()
        self.session.click(*self.session.window(h.APP_TITLE).close_box)
        return self.app.wait_close_question(mark)

    def test_closing_with_an_unsaved_recording_asks_and_cancel_keeps_the_window(self):
        self.record_one_click()
        info = self.app.info
        self.app.press_dialog_button(self.close_and_get_the_question(), "Cancel")
        self.app.wait_no_dialog()
        self.assertTrue(self.app.process.running())
        self.assertEqual(self.app.info, info)
        # The hotkeys still act at once.
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(2.0))
        self.app.press_dialog_button(self.close_and_get_the_question(), "Don't save")
        self.assertEqual(self.app.process.wait_exit(20), 0)
        self.assertEqual(list(self.app.recordings.glob("*.json")), [])

    def test_enter_at_the_close_question_saves_the_file_and_then_closes(self):
        self.record_one_click()
        question = self.close_and_get_the_question()

        # Enter answers with the default, Save. Under load a box can show before it takes keys: an Enter
        # it never got is pressed again.
        def enter_answers() -> bool:
            self.session.key("Return")
            try:
                self.app.wait(lambda s: all(b["hwnd"] != question["hwnd"] for b in s.dialogs()), 5, "the question to go")
                return True
            except h.HarnessError:
                return False

        h.wait_until(enter_answers, 30, "Enter to answer the close question", interval=0)
        self.app.confirm_file_dialog(d.SAVE_TITLE, "kept.json")
        self.assertEqual(self.app.process.wait_exit(30), 0)
        self.assertTrue((self.app.recordings / "kept.json").is_file())

    def test_a_saved_recording_closes_without_a_question(self):
        self.record_one_click()
        self.app.use_file_dialog("Save", d.SAVE_TITLE, "done.json")
        self.app.wait_status("Saved done.json", timeout=30)
        mark = self.app.watch.mark()
        self.session.click(*self.session.window(h.APP_TITLE).close_box)
        self.assertEqual(self.app.process.wait_exit(20), 0)
        self.assertEqual([w for s in self.app.watch.since(mark) for w in s.dialogs()], [])


if __name__ == "__main__":
    unittest.main()
