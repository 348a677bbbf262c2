"""The ground the other end-to-end cases stand on: real X input from xdotool reaches Windows programs in
the Wine desktop, as window messages and through a low-level mouse hook, at the coordinates pressed."""

import time
import unittest
from pathlib import Path

import harness as h

# (xdotool button, message pair, detail logged by click_target)
BUTTONS = [
    (h.LEFT, ("WM_LBUTTONDOWN", "WM_LBUTTONUP"), []),
    (h.RIGHT, ("WM_RBUTTONDOWN", "WM_RBUTTONUP"), []),
    (h.MIDDLE, ("WM_MBUTTONDOWN", "WM_MBUTTONUP"), []),
    (h.X1, ("WM_XBUTTONDOWN", "WM_XBUTTONUP"), ["1"]),
    (h.X2, ("WM_XBUTTONDOWN", "WM_XBUTTONUP"), ["2"]),
]


class ClickTargetTest(h.SessionTestCase):
    def setUp(self):
        self.target = self.session.start_click_target(300, 200, 500, 400)
        self.addCleanup(self.target.stop)

    def test_each_button_arrives_as_its_message_at_the_pressed_point(self):
        for i, (button, names, detail) in enumerate(BUTTONS):
            with self.subTest(button=button):
                x, y = 350 + 40 * i, 260 + 30 * i
                self.session.click(x, y, button)
                self.target.wait_event(names[1], count=2 if button == h.X2 else 1)
                got = [e for e in self.target.button_events() if e.x == x and e.y == y]
                self.assertEqual([(e.name, e.args[2:]) for e in got], [(names[0], detail), (names[1], detail)])

    def test_wheel_steps_arrive_as_wheel_messages_of_120_each_way(self):
        self.session.move(500, 400)
        self.session.wheel(2)
        self.session.wheel(-3)
        got = self.target.wait_event("WM_MOUSEWHEEL", count=5)
        self.assertEqual([e.args[2] for e in got], ["120", "120", "-120", "-120", "-120"])
        self.assertTrue(all((e.x, e.y) == (500, 400) for e in got))

    def test_release_after_a_drag_out_of_the_window_still_reaches_it(self):
        self.session.move(400, 300)
        self.session.down(h.LEFT)
        self.session.path([(500, 300), (700, 500), (900, 700)])
        self.session.up(h.LEFT)
        up = self.target.wait_event("WM_LBUTTONUP")[0]
        self.assertEqual((up.x, up.y), (900, 700))

    def test_the_desktop_and_every_program_start_with_the_one_fixed_address_layout(self):
        # With the layout left random, about one Wine start in four thousand ends at once (see wine-exec).
        ADDR_NO_RANDOMIZE = 0x0040000
        for name, pid in (("desktop", self.session._desktop.pid), ("click_target", self.target.pid)):
            with self.subTest(program=name):
                personality = int(Path(f"/proc/{pid}/personality").read_text(), 16)
                self.assertTrue(personality & ADDR_NO_RANDOMIZE, f"{name}: personality {personality:#x}")

    def test_target_closes_on_a_close_request(self):
        self.assertTrue(self.session.post_close("click_target"))
        self.assertEqual(self.target.wait_exit(15), 0)
        self.assertEqual(self.target.events()[-1].name, "CLOSED")


class LowLevelHookTest(h.SessionTestCase):
    """What a WH_MOUSE_LL hook inside the Wine desktop sees of xdotool's input."""

    def setUp(self):
        self.probe = self.session.start_hook_probe()
        self.addCleanup(self.probe.stop)

    def test_hook_sees_moves_at_the_pointer_position(self):
        points = [(100, 100), (640, 480), (1919, 1079), (0, 0)]
        for x, y in points:
            self.session.move(x, y)
        moves = self.probe.wait_event("WM_MOUSEMOVE", count=len(points))
        seen = {(e.x, e.y) for e in moves}
        for p in points:
            self.assertIn(p, seen)

    def test_hook_sees_every_button_with_its_xbutton_number(self):
        # mouseData carries the X button number in its high word.
        expected = {h.LEFT: ("WM_LBUTTONDOWN", "0"), h.RIGHT: ("WM_RBUTTONDOWN", "0"),
                    h.MIDDLE: ("WM_MBUTTONDOWN", "0"), h.X1: ("WM_XBUTTONDOWN", "10000"),
                    h.X2: ("WM_XBUTTONDOWN", "20000")}
        for button, (down, data) in expected.items():
            with self.subTest(button=button):
                before = len(self.probe.events(down))
                self.session.click(700, 500, button)
                ev = self.probe.wait_event(down, count=before + 1)[-1]
                self.assertEqual((ev.x, ev.y, ev.args[2]), (700, 500, data))
                self.probe.wait_event(down.replace("DOWN", "UP"), count=before + 1)

    def test_hook_sees_wheel_steps_with_their_signed_delta(self):
        self.session.move(800, 600)
        self.session.wheel(1)
        self.session.wheel(-1)
        got = self.probe.wait_event("WM_MOUSEWHEEL", count=2)
        self.assertEqual([e.args[2] for e in got], ["780000", "ff880000"])  # +120 and -120 in the high word

    def test_real_input_is_not_flagged_injected(self):
        self.session.click(900, 700, h.LEFT)
        down = self.probe.wait_event("WM_LBUTTONDOWN")[-1]
        self.assertEqual(int(down.args[3], 16) & 1, 0)  # LLMHF_INJECTED


if __name__ == "__main__":
    unittest.main()
