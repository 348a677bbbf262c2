"""One Quorvel per user session: a second start brings the running window to the front, restored if it
was minimised, and ends, so that a recorded click is never replayed twice by two of them."""

import unittest

import app_driver as d
import harness as h

TARGET = (600, 150, 800, 600)


class OneInstanceTest(d.AppTestCase):
    TARGET = TARGET

    def start_second(self) -> h.WinProcess:
        """Starts the same Quorvel.exe again, as a user's second double-click would."""
        return self.session.start_program(self.app.app_dir / "Quorvel.exe", name="Quorvel-second")

    def test_a_second_start_restores_the_minimised_window_and_ends(self):
        s = self.session
        first_pid = self.app.main()["pid"]
        mark = self.app.watch.mark()
        s.minimize_window(h.APP_TITLE)
        s.wait_window(h.APP_TITLE, timeout=10, condition=lambda w: w.iconic)
        second = self.start_second()
        self.assertEqual(second.wait_exit(60), 0)
        shown = s.wait_window(h.APP_TITLE, timeout=10, condition=lambda w: not w.iconic and w.foreground)
        self.assertEqual(shown.pid, first_pid)
        self.assertTrue(self.app.process.running())
        mains = [sum(1 for w in snap.windows if w["class"] == d.MAIN_CLASS) for snap in self.app.watch.since(mark)]
        self.assertEqual(max(mains, default=1), 1, "a second main window opened")

    def test_after_a_second_start_a_recorded_click_replays_once(self):
        second = self.start_second()
        self.assertEqual(second.wait_exit(60), 0)
        click = (TARGET[0] + 300, TARGET[1] + 300)
        self.app.record(lambda: self.session.click(*click))
        self.assertEqual(self.replay_into_fresh_target(2), [("WM_LBUTTONDOWN", *click), ("WM_LBUTTONUP", *click)])

    def test_a_start_after_the_running_one_closed_runs(self):
        self.app.process.stop()
        self.app.watch.stop()
        self.app = d.QuorvelApp.start(self.session)
        self.addCleanup(self.app.stop)
        self.assertTrue(self.app.process.running())


if __name__ == "__main__":
    unittest.main()
