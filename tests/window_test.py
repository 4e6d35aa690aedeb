"""edgescope end to end under a private X server: windows, pictures, sliders, keys."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

import cv2
import numpy as np

from harness import (BANNER, CANNY_TITLE, COLOUR_OFF, COLOUR_ON, ICONS, PROGRAM, SCHARR_TITLE,
                     SOBEL_TITLE, SOURCE_TITLE, TITLES, TerminalRun, UnderX, WindowManager, XServer,
                     canny_view, have, photo_like_picture, picture_folder, scharr_view,
                     shows_exactly, sobel_view, wait_until)



@unittest.skipUnless(have("Xvfb", "xdotool", "xprop", "import"),
                     "needs Xvfb, xdotool, x11-utils and ImageMagick")
class Windows(UnderX, unittest.TestCase):
    expected_stdout = BANNER.encode()
    picture_size = (200, 140)

    @classmethod
    def setUpClass(cls):
        cls.x = XServer()
        cls.folder = picture_folder(photo_like_picture(*cls.picture_size))
        cls.source = cv2.imread(os.path.join(cls.folder, "1.jpg"), cv2.IMREAD_COLOR)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def start(self):
        """Starts the program, which lays its four windows side by side."""
        self.process = subprocess.Popen(self.command, cwd=self.folder,
                                        env=self.environment(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.stop)
        # A start beside other tests on two cores may take a minute.
        self.windows = self.x.wait_for_windows(TITLES, timeout=60)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()

    def expect_pictures(self, expected, timeout=10):
        """Every window shows its expected picture, pixel for pixel, soon."""
        deadline = time.monotonic() + timeout
        while True:
            wrong = [title for title, picture in expected.items()
                     if not shows_exactly(self.x.capture(self.windows[title]), picture)]
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertEqual(wrong, [], "windows not showing what they must")

    def type_key(self, key):
        self.focus(self.windows[CANNY_TITLE])
        self.x.tool("xdotool", "key", key)

    def test_windows_show_their_views_and_sliders_redraw_only_their_own(self):
        self.start()
        for title, window in self.windows.items():
            self.assertEqual(self.x.tool("xdotool", "getwindowname", window), title + "\n")
        shown = {SOURCE_TITLE: self.source, CANNY_TITLE: canny_view(self.source, 1),
                 SOBEL_TITLE: sobel_view(self.source, 1), SCHARR_TITLE: scharr_view(self.source)}
        self.expect_pictures(shown)

        for title, key, picture in (
                (CANNY_TITLE, "End", canny_view(self.source, 120)),
                (SOBEL_TITLE, "End", sobel_view(self.source, 3)),
                (SOBEL_TITLE, "Home", sobel_view(self.source, 0))):
            with self.subTest(f"{title} {key}"):
                self.move_slider(title, key)
                shown[title] = picture
                self.expect_pictures(shown)

    def test_a_slider_moves_by_its_keys_once_a_click_in_its_groove_gave_it_the_keyboard(self):
        """A click right of the handle is a page up; then each key moves it,
        the level shown in the Canny view."""
        self.start()
        self.expect_pictures({CANNY_TITLE: canny_view(self.source, 1)})
        self.give_slider_the_keyboard(CANNY_TITLE)
        self.x.pointer_away()
        for keys, moved in ((None, 1 + 5), (["End"], 120), (["Left"] * 3, 117), (["Next"], 112),
                            (["Up", "Up"], 114), (["Down"], 113), (["Home"], 0),
                            (["Prior"] * 8, 40), (["Right"], 41)):
            with self.subTest(keys=keys, level=moved):
                if keys:
                    self.press_keys(CANNY_TITLE, *keys)
                self.expect_pictures({CANNY_TITLE: canny_view(self.source, moved)})

    def test_every_window_carries_the_programs_icon(self):
        self.start()
        for title, window in self.windows.items():
            icons = self.x.icons(window)
            with self.subTest(title):
                self.assertTrue(icons, "no icon")
                for size, icon in icons.items():
                    drawn = cv2.imread(os.path.join(ICONS, f"edgescope-{size}.png"))
                    self.assertIsNotNone(drawn, f"an icon of {size} pixels")
                    self.assertTrue(np.array_equal(icon, drawn), f"the {size}-pixel icon")

    def test_only_q_ends_the_program(self):
        self.start()
        for key in ("shift+q", "Caps_Lock q Caps_Lock", "a"):
            with self.subTest(key):
                self.type_key(key)
                time.sleep(1)
                self.assertIsNone(self.process.poll(), f"{key} ended the program")
        self.type_key("q")
        self.assertEqual(self.process.wait(5), 0)
        stdout, stderr = self.process.communicate()
        self.assertEqual(stdout, self.expected_stdout)
        self.assertEqual(self.programs_stderr(stderr), b"")


def process_state(pid):
    """The one-letter state in /proc: T while stopped."""
    with open(f"/proc/{pid}/stat") as file:
        return file.read().rsplit(")", 1)[1].split()[0]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@unittest.skipUnless(have("Xvfb", "xdotool", "openbox", "wmctrl"),
                     "needs Xvfb, xdotool, openbox and wmctrl")
class ClosedWindows(unittest.TestCase):
    """The window manager's close control sends the real close request."""

    def test_closing_windows_leaves_the_program_polling_and_idle(self):
        x = XServer(width=1920, height=1080)
        self.addCleanup(x.close)
        self.addCleanup(WindowManager(x).close)
        process = subprocess.Popen([PROGRAM], cwd=picture_folder(photo_like_picture()),
                                   env=x.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(process.communicate)
        self.addCleanup(process.kill)
        windows = x.wait_for_windows(TITLES)

        # A slider move and keys in the windows that remain, after one is gone.
        x.tool("wmctrl", "-i", "-c", windows[CANNY_TITLE])
        self.assertTrue(wait_until(lambda: x.window_named(CANNY_TITLE) is None), "not closed")
        x.tool("xdotool", "windowactivate", "--sync", windows[SOBEL_TITLE])
        x.click_slider(windows[SOBEL_TITLE])
        x.tool("xdotool", "key", "End", "a", "shift+q")
        time.sleep(1)
        self.assertIsNone(process.poll(), "ended after one window was closed")

        for title in (SOURCE_TITLE, SOBEL_TITLE, SCHARR_TITLE):
            x.tool("wmctrl", "-i", "-c", windows[title])
        wait_until(lambda: not any(map(x.window_named, TITLES)))
        self.assertEqual([title for title in TITLES if x.window_named(title)], [])
        before = cpu_seconds(process.pid)
        time.sleep(5)
        used = cpu_seconds(process.pid) - before
        self.assertIsNone(process.poll(), "ended after every window was closed")
        self.assertLess(used / 5, 0.05, "share of one core while idle")

        process.terminate()
        self.assertEqual(process.wait(5), 128 + signal.SIGTERM)
        self.assertEqual(process.stderr.read(), b"")


@unittest.skipUnless(have("Xvfb", "xdotool"), "needs Xvfb and xdotool")
class Signals(unittest.TestCase):
    def test_signals_restore_the_terminal_and_exit_128_plus_signal(self):
        x = XServer()
        self.addCleanup(x.close)
        folder = picture_folder(photo_like_picture(64, 48))
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal_number.name):
                run = TerminalRun(folder, x.env())
                x.wait_for_windows(TITLES)
                run.kill(signal_number)
                self.assertEqual(run.read_until_exit(), 128 + signal_number)
                self.assertTrue(run.output.startswith(COLOUR_ON + b"\r\n"), run.output)
                self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)

    def test_a_quit_restores_the_terminal_and_ends_by_its_signal(self):
        x = XServer()
        self.addCleanup(x.close)
        run = TerminalRun(picture_folder(photo_like_picture(64, 48)), x.env())
        x.wait_for_windows(TITLES)
        run.kill(signal.SIGQUIT)
        # Ended by the signal: a shell says 131.
        self.assertEqual(run.read_until_exit(), -signal.SIGQUIT)
        self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)

    def test_a_stop_shows_the_terminal_colours_until_the_program_continues(self):
        x = XServer()
        self.addCleanup(x.close)
        run = TerminalRun(picture_folder(photo_like_picture(64, 48)), x.env(), job=True)
        self.addCleanup(run.kill)
        x.wait_for_windows(TITLES)
        for turn in range(2):
            with self.subTest(f"stop {turn + 1}"):
                run.kill(signal.SIGTSTP)
                self.assertTrue(wait_until(lambda: process_state(run.process.pid) == "T"),
                                "not stopped")
                run.read_for(0.5)
                self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)
                run.kill(signal.SIGCONT)
                self.assertTrue(wait_until(lambda: process_state(run.process.pid) != "T"))
                run.read_for(0.5)
                self.assertTrue(run.output.endswith(COLOUR_OFF + COLOUR_ON), run.output)
        run.kill(signal.SIGTERM)
        self.assertEqual(run.read_until_exit(), 128 + signal.SIGTERM)
        self.assertTrue(run.output.endswith(COLOUR_ON + COLOUR_OFF), run.output)

    def test_the_banner_reaches_a_pipe_or_a_file_whatever_ends_the_program(self):
        x = XServer()
        self.addCleanup(x.close)
        folder = picture_folder(photo_like_picture(64, 48))
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            for target in ("pipe", "file"):
                with self.subTest(f"{signal_number.name} {target}"):
                    output = tempfile.TemporaryFile() if target == "file" else subprocess.PIPE
                    process = subprocess.Popen([PROGRAM], cwd=folder, env=x.env(),
                                               stdin=subprocess.DEVNULL, stdout=output,
                                               stderr=subprocess.DEVNULL)
                    x.wait_for_windows(TITLES)
                    process.send_signal(signal_number)
                    written, _ = process.communicate(timeout=10)
                    if target == "file":
                        output.seek(0)
                        written = output.read()
                        output.close()
                    self.assertEqual(written, BANNER.encode())


if __name__ == "__main__":
    unittest.main()
