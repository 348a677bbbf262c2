"""The window's one state as a user meets it: nothing starts behind a question, a close during a load asks
about the recording as it was, one question at a time, no Save of a recording still going on, and the
controls that would do nothing look so."""

import json
import unittest

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
CLICK = (TARGET[0] + 300, TARGET[1] + 250)


class PhaseTest(d.AppTestCase):
    TARGET = TARGET

    def click_target(self, count: int) -> None:
        self.session.click(*CLICK)
        self.target.wait_event("WM_LBUTTONUP", count=count)

    def record_one_click(self) -> int:
        """F6, one click in the target, F6; returns the number of events."""
        ups = len(self.target.events("WM_LBUTTONUP"))
        return self.app.record(lambda: self.click_target(ups + 1))

    def close_and_get_the_question(self) -> dict:
        mark = self.app.watch.mark()
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        return self.app.wait_close_question(mark)

    def test_f7_from_another_program_while_the_close_question_is_up_starts_nothing(self):
        self.record_one_click()
        question = self.close_and_get_the_question()
        mark = self.app.watch.mark()
        # Another program in front, as a user who went on working would have it, and F7 there.
        ups = len(self.target.events("WM_LBUTTONUP"))
        self.click_target(ups + 1)
        presses = len(self.target.button_events())
        self.app.hotkey("F7")
        self.app.press_dialog_button(question, "Cancel")
        self.app.wait_no_dialog()
        self.assertNotIn(d.countdown(3), self.app.statuses_since(mark))
        self.assertTrue(self.app.process.running())
        # Once the question is answered the same key plays the recording, once.
        played = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(played, d.playback_timeout(1.0))
        self.assertEqual(len(self.target.button_events()) - presses, 2)

    def test_a_close_during_a_large_load_drops_it_and_asks_about_the_recording_as_it_was(self):
        events = self.record_one_click()
        info = self.app.info
        (self.app.recordings / "big.json").write_bytes(d.big_recording())
        mark = self.app.watch.mark()
        self.app.click_button("Load")
        self.app.press_dialog_button(self.app.wait_save_question(d.SAVE_BEFORE_LOAD, mark), "Don't save")
        self.app.confirm_file_dialog(d.LOAD_TITLE, "big.json")
        self.app.wait_status("Loading big.json…", mark=mark)
        # Parsing three million events takes the worker more than a second: the close comes first.
        question = self.close_and_get_the_question()
        self.app.wait_status("Stopped loading big.json", mark=mark)
        self.assertEqual(self.app.info, info)
        self.app.press_dialog_button(question, "Save")
        self.app.confirm_file_dialog(d.SAVE_TITLE, "kept.json")
        self.assertEqual(self.app.process.wait_exit(60), 0)
        self.assertEqual(len(json.loads((self.app.recordings / "kept.json").read_bytes())["events"]), events)
        self.assertNotIn("Loaded big.json", self.app.statuses_since(mark))

    def test_a_second_close_while_the_save_dialog_is_up_asks_nothing_more(self):
        self.record_one_click()
        mark = self.app.watch.mark()
        self.app.press_dialog_button(self.close_and_get_the_question(), "Save")
        self.app.wait_file_dialog(d.SAVE_TITLE)
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        # The dialog still takes its name, and the window closes once the file is written.
        self.app.type_into_open_dialog(d.SAVE_TITLE, "kept.json")
        self.session.key("Return")
        self.assertEqual(self.app.process.wait_exit(30), 0)
        self.assertEqual(self.app.questions_since(mark), 1)
        self.assertTrue((self.app.recordings / "kept.json").is_file())

    def test_a_close_while_a_box_is_up_waits_to_be_asked_again(self):
        (self.app.recordings / "big.json").write_bytes(d.big_recording())
        mark = self.app.watch.mark()
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "big.json")
        self.app.wait_status("Loading big.json…", mark=mark)
        self.app.click_button("Load")
        box = self.app.wait_dialog(mark=mark)
        self.assertTrue(self.app.dialog_text(box).startswith("Still loading big.json."), self.app.dialog_text(box))
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        self.app.press_dialog_button(box, "OK")
        self.app.wait_no_dialog()
        self.app.wait_status("Loaded big.json", timeout=120, mark=mark)
        self.assertTrue(self.app.process.running())
        self.assertEqual(self.app.questions_since(mark), 0)
        # Asked again, the close closes: a loaded file needs no question.
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        self.assertEqual(self.app.process.wait_exit(30), 0)

    def test_save_during_a_recording_looks_muted_and_writes_nothing(self):
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_status("Recording — move and click normally", mark=mark)
        self.click_target(1)
        self.app.wait_button_colour("Save", d.PANEL)
        self.app.wait_button_colour("Load", d.PANEL)
        self.app.click_button("Save")
        self.app.wait_input_handled()
        self.assertTrue(self.app.recording())
        self.assertEqual([w["title"] for s in self.app.watch.since(mark) for w in s.dialogs()], [])
        self.assertEqual(self.app.status, "Recording — move and click normally")
        stopped = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_recorded(stopped)
        self.app.wait_button_colour("Save", d.SECONDARY)
        self.assertEqual(list(self.app.recordings.iterdir()), [])

    def repeat_field(self) -> dict:
        """The repeat count's field as wintext reads it: the first edit control of the window."""
        return next(c for c in self.session.window(h.APP_TITLE).children if c["class"] == "Edit")

    def test_controls_that_would_do_nothing_look_muted(self):
        # Nothing recorded: nothing to save or clear, but a file to load.
        self.app.wait_button_colour("Save", d.PANEL)
        self.app.wait_button_colour("Clear", d.PANEL)
        self.assertEqual(self.app.button_colour("Load"), d.SECONDARY)
        # Forever plays until stopped: the count is muted and takes no typing.
        self.app.choose("Forever")
        h.wait_until(lambda: not self.repeat_field()["enabled"], 5, "the repeat count muted", interval=0.1)
        field = self.repeat_field()
        self.session.click(*d.QuorvelApp.centre(field))
        self.session.xdotool("type", "--delay", "40", "7")
        self.app.wait_input_handled()
        self.assertEqual(self.repeat_field()["text"], "1")
        self.app.choose("Forever")
        h.wait_until(lambda: self.repeat_field()["enabled"], 5, "the repeat count live again", interval=0.1)
        # Something recorded: Save and Clear act.
        self.record_one_click()
        self.app.wait_button_colour("Save", d.SECONDARY)
        self.app.wait_button_colour("Clear", d.SECONDARY)


if __name__ == "__main__":
    unittest.main()
