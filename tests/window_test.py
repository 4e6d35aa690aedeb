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
                     canny_view, found_at, have, photo_like_picture, picture_folder,
                     read_text, scharr_view, shows_exactly, sobel_view, wait_until)



@unittest.skipUnless(have("Xvfb", "xdotool", "xprop"),
                     "needs Xvfb, xdotool and x11-utils")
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

    def slider_texts(self, title, picture, wanted):
        """What OCR reads, without whitespace, on each line of text of the
        window beside its picture, which shows `picture`, up to a slider's
        groove: the first mark on the line far wider than a word. A line's
        readings stop at the first for which `wanted` holds."""
        capture = self.x.capture(self.windows[title])
        at = found_at(capture, picture)
        if at is None:
            return set()
        gray = cv2.cvtColor(capture, cv2.COLOR_BGR2GRAY).astype(int)
        inked = gray.max(axis=1) - gray.min(axis=1) > 32
        inked[at[1]:at[1] + picture.shape[0]] = False
        bands, start = [], None
        for row, ink in enumerate(list(inked) + [False]):
            if ink and start is None:
                start = row
            elif not ink and start is not None:
                if row - start >= 6:  # a line of text, not a border
                    bands.append((start, row))
                start = None
        readings = set()
        for top, bottom in bands:
            line = capture[max(top - 2, 0):bottom + 2]
            gray_line = cv2.cvtColor(capture[top:bottom], cv2.COLOR_BGR2GRAY).astype(int)
            ink = np.abs(gray_line - int(np.median(gray_line))) > 32
            ink = ink[ink.mean(axis=1) < 0.8]  # not a border across the line
            inked_columns = ink.any(axis=0)
            end, start = line.shape[1], None
            for column, inked_column in enumerate(list(inked_columns) + [False]):
                if inked_column and start is None:
                    start = column
                elif not inked_column and start is not None:
                    if column - start > 60:  # no word of the label is that long
                        end = start
                        break
                    start = None
            if end > 10:  # not a groove alone
                readings |= read_text(line[:, :end], "0123456789()/,lowhigapertu ", wanted)
        return readings

    @unittest.skipUnless(have("tesseract"), "needs tesseract-ocr")
    def test_each_slider_says_what_its_level_sets_at_both_ends(self):
        self.start()
        self.expect_pictures({CANNY_TITLE: canny_view(self.source, 1),
                              SOBEL_TITLE: sobel_view(self.source, 1)})
        for title, key, level, shown, said in (
                (CANNY_TITLE, "End", 120, canny_view(self.source, 120), "(120/120)low120,high360"),
                (CANNY_TITLE, "Home", 0, canny_view(self.source, 0), "(000/120)low0,high0"),
                (SOBEL_TITLE, "End", 3, sobel_view(self.source, 3), "(3/3)aperture7"),
                (SOBEL_TITLE, "Home", 0, sobel_view(self.source, 0), "(0/3)aperture1")):
            with self.subTest(title=title, level=level):
                self.move_slider(title, key)
                self.expect_pictures({title: shown})
                read = set()

                def says(text):
                    return said[1:] in text

                def read_says():
                    read.update(self.slider_texts(title, shown, says))
                    return any(map(says, read))

                self.assertTrue(wait_until(read_says, 20), f"read {read}, not {said}")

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
        """Soon after it shows: the window system may show a window a moment
        before it has the icon that the program gives it."""
        self.start()

        def drawn(size):
            return cv2.imread(os.path.join(ICONS, f"edgescope-{size}.png"))

        def the_programs(icons):
            return icons and all(drawn(size) is not None and np.array_equal(icon, drawn(size))
                                 for size, icon in icons.items())

        for title, window in self.windows.items():
            with self.subTest(title):
                wait_until(lambda: the_programs(self.x.icons(window)))
                icons = self.x.icons(window)
                self.assertTrue(icons, "no icon")
                for size, icon in icons.items():
                    self.assertIsNotNone(drawn(size), f"an icon of {size} pixels")
                    self.assertTrue(np.array_equal(icon, drawn(size)), f"the {size}-pixel icon")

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
        self.assertEqual(stderr, b"")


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
