"""Recording files as a user handles them: Save through the dialog, Clear, Load, replay what was loaded;
a broken file refused with its reason; Save with nothing to save."""

import json
import re
import time
import unittest

import app_driver as d
import harness as h

TARGET = (700, 150, 700, 600)
CLICKS = [(900, 300, h.LEFT), (1000, 400, h.RIGHT), (1100, 500, h.LEFT)]

# Contents the reader must refuse, each for its own reason, which the message names.
BROKEN = {
    "array": (b"[[0.5, \"ld\", 10, 10, 0]]", "the file holds an array, not a JSON object"),
    "empty": (b"", "the file is empty"),
    "bom": (b"\xef\xbb\xbf{\"version\": 1, \"events\": []}", "byte-order mark"),
    "no_events": (b"{\"version\": 1, \"moves\": []}", "the file has no \"events\" key"),
    # What a text editor's "Unicode" save makes.
    "utf16": ("{\"version\": 1, \"events\": []}".encode("utf-16"), "this file is UTF-16; a recording is UTF-8"),
    "cut_off": (b"{\"version\": 1, \"events\": [[0.5, \"ld\", 10, 10, 0]", "the file ends too early"),
    "deep": (b"{\"pad\": " + b"[" * 100000 + b"]" * 100000 + b", \"events\": []}",
             "line 1, column 1008: arrays and objects nested more than 1000 levels deep"),
}


class FilesTest(d.AppTestCase):
    TARGET = TARGET

    def record_clicks(self) -> int:
        def act():
            for x, y, button in CLICKS:
                self.session.click(x, y, button)
                time.sleep(0.15)

        return self.app.record(act)

    def use_file_dialog(self, button: str, title: str, name: str) -> None:
        self.app.use_file_dialog(button, title, name)

    def test_a_saved_recording_survives_clear_and_load_and_replays_the_same(self):
        n = self.record_clicks()
        info = self.app.info
        recorded = d.button_log(self.target)
        self.assertEqual(len(recorded), 2 * len(CLICKS))

        # Typed without an extension: the dialog adds ".json", in the folder beside the program.
        self.use_file_dialog("Save", d.SAVE_TITLE, "first_macro")
        self.app.wait_status("Saved first_macro.json")
        saved = self.app.recordings / "first_macro.json"
        self.assertTrue(saved.is_file(), list(self.app.recordings.iterdir()))
        document = json.loads(saved.read_text(encoding="ascii"))
        self.assertEqual(document["version"], 1)
        self.assertEqual(len(document["events"]), n)
        presses = [(e[1], e[2], e[3]) for e in document["events"] if e[1] in ("ld", "rd")]
        self.assertEqual(presses, [("ld", 900, 300), ("rd", 1000, 400), ("ld", 1100, 500)])

        self.app.click_button("Clear")
        self.app.wait_status("Cleared")
        self.app.wait_info("No recording yet")

        mark = self.app.watch.mark()
        self.use_file_dialog("Load", d.LOAD_TITLE, "first_macro.json")
        self.app.wait_status("Loaded first_macro.json", mark=mark)
        # Waited for as well: which of the two lines the window sets first is not the point here.
        self.app.wait_info(re.escape(info), mark=mark)

        self.assertEqual(self.replay_into_fresh_target(2), recorded)

    def test_loading_a_broken_file_shows_the_error_and_keeps_the_recording(self):
        self.record_clicks()
        info, status = self.app.info, self.app.status
        for name, (content, reason) in BROKEN.items():
            with self.subTest(file=name):
                (self.app.recordings / f"{name}.json").write_bytes(content)
                mark = self.app.watch.mark()
                # The recording is no file's: the Load asks first, and "Don't save" goes on to the dialog.
                self.app.click_button("Load")
                self.app.press_dialog_button(self.app.wait_save_question(d.SAVE_BEFORE_LOAD, mark), "Don't save")
                self.app.confirm_file_dialog(d.LOAD_TITLE, f"{name}.json")
                self.app.wait_no_dialog(d.LOAD_TITLE)
                box = self.app.wait_dialog(h.APP_TITLE, mark=mark, condition=lambda w: self.app.box_is_complete(w)
                                           and not self.app.is_save_question(w))
                message = self.app.dialog_text(box)
                # Closed before the checks, so that one wrong message does not block the next file.
                self.app.press_dialog_button(box, "OK")
                self.app.wait_no_dialog()
                self.assertTrue(message.startswith(f"Could not load “{name}.json”.\n\n"), message)
                self.assertIn(reason, message)
                self.assertEqual((self.app.info, self.app.status), (info, status))

    def test_a_loaded_file_of_a_huge_duration_shows_it_as_a_power_of_ten(self):
        # A legal time far beyond any recording: 63 digits would read as nothing to a person.
        (self.app.recordings / "long.json").write_bytes(b"{\"version\": 1, \"events\": [[1e62, \"ld\", 10, 10, 0]]}")
        self.use_file_dialog("Load", d.LOAD_TITLE, "long.json")
        self.app.wait_status("Loaded long.json")
        self.app.wait_info("1 events · 1 clicks · 1.0e62 s")

    def test_save_with_nothing_recorded_looks_muted_and_a_click_on_it_opens_nothing(self):
        self.app.wait_button_colour("Save", d.PANEL)
        mark = self.app.watch.mark()
        self.app.click_button("Save")
        self.app.wait_input_handled()
        seen = {w["title"] for s in self.app.watch.since(mark) for w in s.dialogs()}
        self.assertEqual(seen, set())
        self.assertEqual(list(self.app.recordings.iterdir()), [])
        self.assertEqual(self.app.status, "Idle")

    def test_load_during_a_recording_looks_muted_and_the_recording_goes_on(self):
        self.record_clicks()
        # The poller must see F6 up between the two presses (it samples every 20 ms).
        time.sleep(0.2)
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        self.app.wait_status("Recording — move and click normally", mark=mark)
        # A file loaded into a recording would mix two timelines.
        self.app.wait_button_colour("Load", d.PANEL)
        self.app.click_button("Load")
        self.app.wait_input_handled()
        self.assertEqual([w["title"] for s in self.app.watch.since(mark) for w in s.dialogs()], [])
        self.assertTrue(self.app.recording())
        mark = self.app.watch.mark()
        self.app.hotkey("F6")
        _, shot = self.app.wait_recorded(mark)
        # Not the first recording's three clicks, nor a loaded file's; and the clicks on Load and on the
        # timing choices landed on Quorvel's own window, which a recording leaves out with the moves that
        # led to them.
        self.assertRegex(d.QuorvelApp.info_of(shot), r"^(No recording yet|\d+ events · 0 clicks · .*)$")

    def device_refusal(self, name: str, device: str) -> str:
        return (f'"{h.win_path(self.app.recordings / name)}" cannot be a file: Windows keeps the name {device} '
                "for a device, whatever the extension. Choose another name.")

    def test_loading_a_device_name_answers_with_a_box_and_the_window_goes_on(self):
        # Opened as the device, "aux.json" is the serial port that Wine maps it to: a read that never ends.
        for name, device in (("aux.json", "AUX"), ("CON", "CON")):
            with self.subTest(file=name):
                mark = self.app.watch.mark()
                self.app.type_into_file_dialog("Load", d.LOAD_TITLE, name)
                asked = time.monotonic()
                self.session.key("Return")
                box = self.app.wait_dialog(h.APP_TITLE, mark=mark)
                print(f"\n  {name}: the box after {time.monotonic() - asked:.2f} s", end=" ")
                message = self.app.dialog_text(box).replace("\r\n", "\n")
                self.app.press_dialog_button(box, "OK")
                self.app.wait_no_dialog()
                self.assertEqual(message, f"Could not load “{name}”.\n\n" + self.device_refusal(name, device))
                self.assertEqual(self.app.status, "Idle")

    def test_saving_as_a_device_name_is_refused_with_a_message_that_says_so(self):
        self.record_clicks()
        for typed, name, device in (("CON", "CON.json", "CON"), ("aux.json", "aux.json", "AUX"), ("NUL", "NUL.json", "NUL")):
            with self.subTest(name=typed):
                mark = self.app.watch.mark()
                self.app.type_into_file_dialog("Save", d.SAVE_TITLE, typed)
                self.session.key("Return")
                # The dialog may see the device and ask whether to replace that "file".
                asks = lambda w: "replace" in self.app.dialog_text(w) and any(
                    c["class"] == "Button" and c["visible"] and c["text"].replace("&", "") == "Yes"
                    for c in w["children"])
                shown = self.app.wait(lambda s: any(w["title"] == h.APP_TITLE and self.app.box_is_complete(w)
                                                    or w["title"] == d.SAVE_TITLE and asks(w) for w in s.dialogs()),
                                      15, "the dialog's question or the program's box", mark)
                ask = next((w for w in shown.dialogs() if w["title"] == d.SAVE_TITLE and asks(w)), None)
                if ask is not None:
                    self.app.press_dialog_button(ask, "Yes")
                box = self.app.wait_dialog(h.APP_TITLE, mark=mark)
                message = self.app.dialog_text(box).replace("\r\n", "\n")
                self.app.press_dialog_button(box, "OK")
                self.app.wait_no_dialog()
                self.assertEqual(message, f"Could not save “{name}”.\n\n" + self.device_refusal(name, device))
        self.assertEqual(list(self.app.recordings.iterdir()), [])
        self.assertRegex(self.app.status, r"Recorded \d+ events")


if __name__ == "__main__":
    unittest.main()
