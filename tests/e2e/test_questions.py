"""What the window asks and says before it drops or misnames a recording: Load and Clear ask about a recording
no file holds, Save suggests a file's name only while the recording is still that file's content, a Load
during a playback says so where it can be read, and Play says what it did with an option field that holds
no number."""

import json
import re
import time
import unittest

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)
CLICK = (TARGET[0] + 300, TARGET[1] + 250)
DATED = r"recording \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.json"


class QuestionsTest(d.AppTestCase):
    TARGET = TARGET

    def record_one_click(self) -> int:
        ups = len(self.target.events("WM_LBUTTONUP"))

        def click():
            self.session.click(*CLICK)
            self.target.wait_event("WM_LBUTTONUP", count=ups + 1)

        return self.app.record(click)

    def ask(self, button: str, question: str) -> dict:
        mark = self.app.watch.mark()
        self.app.click_button(button)
        return self.app.wait_save_question(question, mark)

    def name_field(self, title: str) -> str:
        """What the dialog suggests, once it has filled its name field."""
        return h.wait_until(lambda: (self.app.dialog_name_field(title) or {}).get("text"), 20,
                            f"the name field of {title!r} filled", interval=0.2)

    def test_load_and_clear_ask_about_a_recording_no_file_holds_and_cancel_keeps_everything(self):
        events = self.record_one_click()
        info = self.app.info
        for button, question in (("Load", d.SAVE_BEFORE_LOAD), ("Clear", d.SAVE_BEFORE_CLEAR)):
            with self.subTest(button=button):
                mark = self.app.watch.mark()
                self.app.press_dialog_button(self.ask(button, question), "Cancel")
                self.app.wait_no_dialog()
                self.assertEqual([w["title"] for s in self.app.watch.since(mark) for w in s.dialogs()
                                  if w["title"] != h.APP_TITLE], [])
                self.assertEqual(self.app.info, info)
        # Save saves it first, then clears.
        self.app.press_dialog_button(self.ask("Clear", d.SAVE_BEFORE_CLEAR), "Save")
        self.app.confirm_file_dialog(d.SAVE_TITLE, "kept.json")
        self.app.wait_status("Cleared", timeout=30)
        self.app.wait_info("No recording yet")
        self.assertEqual(len(json.loads((self.app.recordings / "kept.json").read_bytes())["events"]), events)
        # Don't save goes on at once: the Load's dialog opens.
        self.record_one_click()
        self.app.press_dialog_button(self.ask("Load", d.SAVE_BEFORE_LOAD), "Don't save")
        self.app.confirm_file_dialog(d.LOAD_TITLE, "kept.json")
        self.app.wait_status("Loaded kept.json", timeout=30)
        # A loaded recording is a file's: nothing to ask.
        self.app.click_button("Clear")
        self.app.wait_status("Cleared")

    def test_save_suggests_a_files_name_only_while_the_recording_is_still_that_file(self):
        (self.app.recordings / "moved.json").write_bytes(b'{"version": 1, "events": [[0.1, "ld", 5, 5, 0]]}')
        self.app.load_recording("moved.json", (self.app.recordings / "moved.json").read_bytes())
        self.app.open_file_dialog("Save", d.SAVE_TITLE)
        self.assertEqual(self.name_field(d.SAVE_TITLE), "moved.json")
        self.session.key("Escape")
        self.app.wait_no_dialog(d.SAVE_TITLE)
        self.app.click_button("Clear")
        self.app.wait_status("Cleared")
        self.record_one_click()
        # Enter, Enter here would have written the new recording over moved.json.
        self.app.open_file_dialog("Save", d.SAVE_TITLE)
        self.assertRegex(self.name_field(d.SAVE_TITLE), DATED)
        self.session.key("Escape")
        self.app.wait_no_dialog(d.SAVE_TITLE)
        self.assertEqual(json.loads((self.app.recordings / "moved.json").read_bytes())["events"], [[0.1, "ld", 5, 5, 0]])

    def test_a_load_during_a_playback_says_it_is_for_the_next_play_for_a_few_seconds(self):
        # Passes that take no time, forever: the player's statuses come as fast as it can send. Each
        # moves the pointer to the Load button, where the user's click goes.
        x, y = d.QuorvelApp.centre(self.app.button("Load"))
        (self.app.recordings / "one_moment.json").write_text(json.dumps({"version": 1, "events": [[0.0, "mv", x, y, 0]]}))
        self.app.load_recording("one_moment.json", (self.app.recordings / "one_moment.json").read_bytes())
        self.app.choose("Forever")
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(r"Playing — pass \d+", timeout=d.COUNTDOWN_S + 10, mark=mark)
        (self.app.recordings / "other.json").write_bytes(b'{"version": 1, "events": [[0.1, "mv", 5, 5, 0]]}')
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "other.json")
        note = self.app.wait_status(re.escape("Loaded for next Play: other.json"), timeout=30, mark=mark)
        # The passes go on in the title meanwhile, and come back to the status line after the note.
        back = self.app.wait_status(r"Playing — pass \d+", timeout=30, mark=note.index + 1)
        print(f"\n  the note stayed {back.at - note.at:.1f} s", end=" ")
        self.assertGreaterEqual(back.at - note.at, 3.0)
        self.assertTrue(self.app.playing())
        stopped = self.app.watch.mark()
        self.app.hotkey("F8")
        self.app.wait_stopped(stopped)

    def test_play_says_what_it_did_with_a_repeat_count_that_is_no_number(self):
        self.record_one_click()
        self.app.type_into("times", "5x", before=True)
        presses = len(self.target.button_events())
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_status(re.escape("Repeat “5x” is not a whole number: 1 pass"), timeout=10, mark=mark)
        self.app.wait_playback_end(mark, d.playback_timeout(1.0))
        self.assertEqual(len(self.target.button_events()) - presses, 2)


if __name__ == "__main__":
    unittest.main()
