"""Two monitors, the primary on the right, so that the left one lies at negative x: what the program reads
of them, a recording made on both and replayed pixel for pixel, and where its window, boxes and file
dialogs open."""

import json
import unittest

import app_driver as d
import harness as h

S = h.TwoMonitorSession
LEFT_MONITOR, PRIMARY = S.LEFT, S.PRIMARY


def desktop_info(session: h.Session, *args: str) -> dict:
    """What desktop_info.exe prints: the desktop as Quorvel's own code reads it."""
    p = session.start_program(session.tool("desktop_info"), *args)
    if p.wait_exit(60) != 0:
        raise h.HarnessError(f"desktop_info failed: {p.output()}")
    return json.loads(p.output().splitlines()[0])


def monitor_rects(info: dict) -> set:
    return {(tuple(m["rect"]), tuple(m["work"]), m["primary"], m["window_dpi"]) for m in info["monitors"]}


class TwoMonitorDesktopTest(h.SessionTestCase):
    SESSION = S

    def desktop_info(self) -> dict:
        return desktop_info(self.session)

    def test_the_program_reads_two_monitors_at_96_dpi_and_a_virtual_desktop_from_minus_1920(self):
        info = self.desktop_info()
        # SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN
        self.assertEqual(info["virtual"], [-1920, 0, 3840, 1080])
        self.assertEqual(info["screen"], [1920, 1080], "the primary monitor's size")
        self.assertEqual(monitor_rects(info), {(LEFT_MONITOR, LEFT_MONITOR, False, 96), (PRIMARY, PRIMARY, True, 96)})

    def test_the_pointer_reads_where_it_is_on_either_monitor_edges_included(self):
        for x, y in [(-1920, 0), (-1919, 1079), (-1, 540), (0, 0), (1919, 1079)]:
            with self.subTest(point=(x, y)):
                self.session.move(x, y)
                self.assertEqual(self.desktop_info()["cursor"], [x, y])

    def test_a_sendinput_left_of_the_primary_lands_on_the_left_x_screen(self):
        self.session.move(1000, 1000)
        p = self.session.start_program(self.session.tool("replay"), "--events", "0 mv -100 500")
        self.assertEqual(p.wait_exit(60), 0, p.output())
        # The left monitor is the X screen's first 1920 columns.
        self.assertEqual(self.session.pointer_on_x_screen(), (1820, 500))


# Presses on the left monitor's edge columns and on the primary's, every button once, and the desktop's
# four corners; then wheel steps both ways on either side of the seam between the monitors.
CLICKS = [(-1920, 0, h.LEFT), (-1919, 1079, h.RIGHT), (-1, 300, h.MIDDLE), (0, 301, h.X1), (1919, 1079, h.X2),
          (-1920, 1079, h.LEFT), (1919, 0, h.LEFT), (-960, 540, h.RIGHT)]
WHEELS = [(-1920, 700, 2), (-1, 701, -1), (0, 702, 1), (1919, 703, -2)]
MESSAGES = {h.LEFT: ("WM_LBUTTONDOWN", "WM_LBUTTONUP", ()), h.RIGHT: ("WM_RBUTTONDOWN", "WM_RBUTTONUP", ()),
            h.MIDDLE: ("WM_MBUTTONDOWN", "WM_MBUTTONUP", ()), h.X1: ("WM_XBUTTONDOWN", "WM_XBUTTONUP", ("1",)),
            h.X2: ("WM_XBUTTONDOWN", "WM_XBUTTONUP", ("2",))}


class TwoMonitorRecordingTest(d.AppTestCase):
    SESSION = S
    # One window over both monitors, so that every recorded press lands in it.
    TARGET = (-1920, 0, 3840, 1080)

    def test_a_recording_on_both_monitors_replays_every_press_release_and_wheel_step_on_its_pixel(self):
        s = self.session
        expected = []
        for x, y, button in CLICKS:
            down, up, detail = MESSAGES[button]
            expected += [(down, x, y, *detail), (up, x, y, *detail)]
        for x, y, steps in WHEELS:
            expected += [("WM_MOUSEWHEEL", x, y, "120" if steps > 0 else "-120")] * abs(steps)

        def act():
            for x, y, button in CLICKS:
                before = len(self.target.button_events())
                s.click(x, y, button)
                h.wait_until(lambda: len(self.target.button_events()) >= before + 2, 10, f"the click at ({x}, {y})")
            for x, y, steps in WHEELS:
                before = len(self.target.button_events())
                s.move(x, y)
                s.wheel(steps)
                h.wait_until(lambda: len(self.target.button_events()) >= before + abs(steps), 10,
                             f"the wheel at ({x}, {y})")

        self.app.record(act)
        recorded = d.button_log(self.target)
        self.assertEqual(recorded, expected, "the real input did not reach the target where it was made")
        self.app.wait_info(rf"\d+ events · {len(CLICKS)} clicks · [\d.]+ s")

        self.target.stop()
        self.target = s.start_click_target(*self.TARGET)
        self.addCleanup(self.target.stop)
        mark = self.app.watch.mark()
        self.app.hotkey("F7")
        self.app.wait_playback_end(mark, d.playback_timeout(30))
        self.assertEqual(d.button_log(self.target), expected)


class TwoMonitorWindowTest(h.SessionTestCase):
    SESSION = S

    def setUp(self):
        self.app = d.QuorvelApp.start(self.session)
        self.addCleanup(self.app.stop)

    def main_rect(self) -> tuple:
        return tuple(self.app.main()["rect"])

    def put_window_at(self, x: int, y: int) -> None:
        self.session.move_window(h.APP_TITLE, x, y)
        self.app.wait(lambda s: tuple(s.main()["rect"][:2]) == (x, y), 10, f"the window at ({x}, {y})")
        self.app.wait_painted(10)

    def dialog_monitor(self, button: str, title: str, close_with: str) -> tuple:
        """Opens a box or dialog with the button and closes it with its button close_with; returns the
        monitor that held it."""
        mark = self.app.watch.mark()
        self.app.click_button(button)
        box = self.app.wait_dialog(title, timeout=30, mark=mark, condition=lambda dlg: any(
            c["class"] == "Button" and c["visible"] and c["text"].replace("&", "") == close_with
            for c in dlg["children"]))
        self.session.screenshot(f"{button}_at_{box['rect'][0]}")
        self.app.press_dialog_button(box, close_with)
        self.app.wait_no_dialog(title, timeout=15)
        return self.session.monitor_of(tuple(box["rect"]))

    def test_the_window_opens_on_the_primary_monitor_at_its_dpi(self):
        self.assertEqual(self.session.monitor_of(self.main_rect()), PRIMARY, self.main_rect())
        window = desktop_info(self.session, h.APP_TITLE)["window"]
        self.assertEqual((tuple(window["monitor"]["rect"]), window["monitor"]["primary"], window["dpi"]),
                         (PRIMARY, True, 96))

    def test_boxes_and_file_dialogs_open_on_the_monitor_of_the_window(self):
        # The left monitor first: the window starts on the primary, where a box would open anyway.
        for monitor, corner in [(LEFT_MONITOR, (-1500, 200)), (PRIMARY, (400, 250))]:
            with self.subTest(monitor=monitor):
                self.put_window_at(*corner)
                self.assertEqual(self.session.monitor_of(self.main_rect()), monitor)
                # With nothing recorded, Play says so in a message box.
                self.assertEqual(self.dialog_monitor("Play", h.APP_TITLE, "OK"), monitor)
                self.assertEqual(self.dialog_monitor("Load", d.LOAD_TITLE, "Cancel"), monitor)
                self.assertEqual(self.app.status, "Idle")


if __name__ == "__main__":
    unittest.main()
