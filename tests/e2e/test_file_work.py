"""Loading and saving a large recording as a user meets it: the window says what it is doing and goes on
answering, refuses what would conflict meanwhile, and a close in the middle neither waits for a load
nor leaves a save half-written."""

import json
import time
import unittest

import app_driver as d
import harness as h

BIG_INFO = f"{d.BIG_EVENTS} events · {d.BIG_EVENTS // 4} clicks · " + "%.1f" % ((d.BIG_EVENTS - 1) * 0.001) + " s"


class FileWorkTest(d.AppTestCase):
    def start_loading_big(self) -> int:
        (self.app.recordings / "big.json").write_bytes(d.big_recording())
        mark = self.app.watch.mark()
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "big.json")
        self.app.wait_status("Loading big.json…", mark=mark)
        return mark

    def test_a_large_load_says_what_it_does_and_refuses_what_would_conflict_meanwhile(self):
        mark = self.start_loading_big()
        # Parsing three million events takes the worker more than a second; the window answers at once.
        self.app.click_button("Load")
        box = self.app.wait_dialog(mark=mark)
        self.assertEqual(self.app.dialog_text(box).replace("\r\n", "\n"),
                         "Still loading big.json.\n\nWait for it to finish, then try again.")
        self.app.press_dialog_button(box, "OK")
        self.app.wait_no_dialog()
        self.app.wait_status("Loaded big.json", timeout=120, mark=mark)
        self.app.wait_info(BIG_INFO)
        # And then Clear acts again.
        self.app.click_button("Clear")
        self.app.wait_status("Cleared")

    def test_a_close_during_a_save_leaves_the_whole_file(self):
        mark = self.start_loading_big()
        self.app.wait_status("Loaded big.json", timeout=120, mark=mark)
        self.app.use_file_dialog("Save", d.SAVE_TITLE, "copy")
        self.app.wait_status("Saving copy.json…", mark=mark)
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        self.assertEqual(self.app.process.wait_exit(120), 0)
        saved = self.app.recordings / "copy.json"
        self.assertEqual(len(json.loads(saved.read_bytes())["events"]), d.BIG_EVENTS)
        self.assertEqual(sorted(p.name for p in self.app.recordings.iterdir()), ["big.json", "copy.json"])

    def test_a_close_during_a_load_ends_the_program_without_waiting_for_it(self):
        # The load's own time first, on this machine as loaded as it is now: a close that waited for the
        # parse would take most of it.
        mark = self.start_loading_big()
        began = self.app.wait_status("Loading big.json…", mark=mark).at
        load_s = self.app.wait_status("Loaded big.json", timeout=120, mark=mark).at - began
        mark = self.app.watch.mark()
        self.app.use_file_dialog("Load", d.LOAD_TITLE, "big.json")
        self.app.wait_status("Loading big.json…", mark=mark)
        closed = time.monotonic()
        self.assertTrue(self.session.post_close(h.APP_TITLE))
        self.assertEqual(self.app.process.wait_exit(60), 0)
        exit_s = time.monotonic() - closed
        print(f"\n  closed {exit_s:.2f} s after the close request; the load takes {load_s:.2f} s", end=" ")
        self.assertLess(exit_s, load_s / 2, "the close waited for the load")


if __name__ == "__main__":
    unittest.main()
