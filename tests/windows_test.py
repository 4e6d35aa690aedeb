"""The Windows build under wine, on the code page of a Chinese Windows: its
texts on a redirected standard output, and its windows, sliders, keys and
layout, held to what the Linux build's tests hold it to."""

import os
import pty
import re
import select
import signal
import subprocess
import time
import unittest

import interaction_test
import layout_test
import window_test
import wine
from harness import (BANNER, LOAD_FAILURE, cpu_time_stays, have, picture_folder, temporary_folder,
                     wait_until)


class Texts(unittest.TestCase):
    def test_the_banner_then_the_load_failure_as_gbk_bytes_and_status_0(self):
        directory = temporary_folder("edgescope-")
        os.mkdir(os.path.join(directory, "1.jpg"))
        env = wine.environment()
        self.addCleanup(wine.end_wineserver)
        for name, folder in {"no file": picture_folder(), "a directory": directory,
                             "random bytes": picture_folder(raw=bytes(range(256)) * 7)}.items():
            with self.subTest(name):
                run = subprocess.run([*wine.WINE, wine.PROGRAM], cwd=folder, env=env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(run.stdout, wine.BANNER_BYTES + wine.LOAD_FAILURE_BYTES)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.returncode, 0)


def on_a_terminal(folder, env, timeout=60):
    """What wine's console draws on a terminal while the program runs in
    `folder`: (its bytes, the program's status)."""
    controller, terminal = pty.openpty()
    process = subprocess.Popen([*wine.WINE, wine.PROGRAM], cwd=folder, env=dict(env, TERM="xterm"),
                               stdin=terminal, stdout=terminal, stderr=terminal)
    os.close(terminal)
    drawn = b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            if select.select([controller], [], [], 0.5)[0]:
                try:
                    data = os.read(controller, 65536)
                except OSError:  # the terminal's last writer has gone
                    break
                if not data:
                    break
                drawn += data
        return drawn, process.wait(timeout=10)
    finally:
        process.kill()
        process.wait()
        os.close(controller)


# Wine's console draws the console's colours as these sequences.
COLOURED = b"\x1b[97m\x1b[42m"  # bright white on green
RESET = b"\x1b[m"  # the terminal's own colours
SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


class Console(unittest.TestCase):
    def test_on_a_console_the_texts_are_bright_white_on_green_and_the_colours_come_back(self):
        env = wine.environment()
        self.addCleanup(wine.end_wineserver)
        drawn, status = on_a_terminal(picture_folder(), env)
        self.assertEqual(status, 0)
        colours = [sequence for sequence in SEQUENCE.findall(drawn)
                   if sequence.endswith(b"m")]

        def lines(part):
            text = SEQUENCE.sub(b"", part).decode().replace("\r", "")
            return [line.strip() for line in text.split("\n") if line.strip()]

        # The banner and the load failure in their colours, whole, in UTF-16
        # through the console and UTF-8 on the terminal.
        coloured = drawn.index(COLOURED)
        back = drawn.index(RESET, coloured)
        texts = lines((BANNER + LOAD_FAILURE).encode())
        self.assertEqual(lines(drawn[coloured:back]), texts)
        self.assertEqual(colours[:2], [b"\x1b[97m", b"\x1b[42m"])
        # Wine resets the terminal's colours as a program ends. The console's
        # own come back first: every cell repainted in them, the text kept.
        self.assertEqual(colours[2:], [RESET])
        self.assertEqual(lines(drawn[back:]), texts)


class UnderWine:
    """What differs for the Windows build: how it is started, that a click
    gives a window the keyboard, and where its sliders are."""

    command = [*wine.WINE, wine.PROGRAM]

    def environment(self):
        return wine.environment(self.x)

    @staticmethod
    def window_owner(process):
        return None  # wine's windows need not name the process started

    def focus(self, window):
        """A click in the window, then the pointer out of the way again, so
        that no window marks the pixel it was on; the X focus stays on the
        window without a window manager too."""
        size = self.x.geometry(window)
        self.x.tool("xdotool", "mousemove", "--window", window, str(size["WIDTH"] // 2),
                    str(max(0, size["HEIGHT"] - 4)), "click", "1")
        self.x.tool("xdotool", "windowfocus", "--sync", window)
        self.x.pointer_away()

    def expect_windows(self, *args, **kwargs):
        """As on Linux; a failure also tells which window had the keyboard,
        where the pointer was, and where wine and the X server have the
        windows: the layer hands the wheel to the picture that wine finds
        under the cursor."""
        try:
            super().expect_windows(*args, **kwargs)
        except AssertionError as failure:
            focused = self.x.tool("xdotool", "getwindowfocus", "getwindowname").strip()
            pointer = self.x.tool("xdotool", "getmouselocation").strip()
            in_wine = [(text, rect) for kind, text, rect in wine.probe(self.environment())
                       if kind == "window"]
            in_x = {title: [self.x.geometry(window).get(key)
                            for key in ("X", "Y", "WIDTH", "HEIGHT")]
                    for title, window in self.windows.items()}
            raise AssertionError(f"{failure}\nthe keyboard's window: {focused or None}; "
                                 f"the pointer: {pointer}\nwine's windows: {in_wine}\n"
                                 f"the X server's: {in_x}") from None

    @staticmethod
    def picture_areas(window):
        """Under a window manager wine may give a resizable window's picture a
        pixel more or less than the library asked for, and the display fits
        the whole picture to what it got: as wide as the window, above a
        readout line of 10 to 20 pixels."""
        width, height = window
        return [(width, height - line) for line in range(10, 21)]

    # Where the slider's channel ends, right of its label in the strip above
    # the picture, as measured: from the window's right edge, and down.
    channel_end = (-15, 12)

    def give_slider_the_keyboard(self, title):
        """The window gets the X focus first: without a window manager a
        click does not give it."""
        window = self.windows[title]
        self.x.tool("xdotool", "windowfocus", "--sync", window)
        self.x.tool("xdotool", "mousemove", "--window", window,
                    str(self.x.geometry(window)["WIDTH"] + self.channel_end[0]),
                    str(self.channel_end[1]), "click", "1")

    def press_keys(self, title, *keys, delay=50):
        """Presses `keys` where the keyboard is: the click gave it to the
        slider's window."""
        self.x.tool("xdotool", "key", "--delay", str(delay), *keys)

    @classmethod
    def tearDownClass(cls):
        wine.end_wineserver()
        super().tearDownClass()



class Windows(UnderWine, window_test.Windows):
    expected_stdout = wine.BANNER_BYTES
    # Wide enough that the Win32 slider, which starts right of its label,
    # has a channel long enough to click in.
    picture_size = (480, 300)


@unittest.skipUnless(have("openbox", "xwininfo", "xprop"), "needs openbox and x11-utils")
class Layout(UnderWine, layout_test.Layout):
    slider_height = 50
    readout_line = (10, 20)
    # Under a window manager wine keeps a window's Win32 borders inside the
    # manager's frame, and tells no program how wide they are.
    origin_slack = 4
    frame_in_capture = 8  # those borders, when the window may be resized
    gap_slack = 8

    def test_the_windows_show_the_picture_as_large_as_four_fit_the_work_area(self):
        self.skipTest("the Win32 layer allows a room of its own beside the picture: wine, "
                      "which keeps a window's Win32 borders inside the manager's frame, "
                      "tells no program the real one")



class Interaction(UnderWine, interaction_test.Interaction):
    pass


class LargePicture(UnderWine, interaction_test.LargePicture):
    pass


class StartUp(UnderWine, interaction_test.StartUp):
    pass


class RepeatedStarts(UnderWine, interaction_test.RepeatedStarts):
    starts = 10  # a start under wine takes several times a Linux one

    def test_windows_reach_their_planned_size_though_the_window_manager_frames_them_late(self):
        """The window manager held still from before the start until the
        program has made, sized and placed its windows and waits, as a busy
        one may be: it then frames windows that are no longer as they
        opened, and reports them as it found them."""
        manager = self.manager.process

        def held_until_idle(process):
            wait_until(lambda: cpu_time_stays(process.pid, 1), 60, interval=0)
            manager.send_signal(signal.SIGCONT)

        for start in range(10):
            with self.subTest(start=start):
                manager.send_signal(signal.SIGSTOP)
                try:
                    self.start_and_quit(held_until_idle)
                finally:
                    manager.send_signal(signal.SIGCONT)


if __name__ == "__main__":
    unittest.main()
