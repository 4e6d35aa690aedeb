"""The Windows build under wine, on the code page of a Chinese Windows: its
texts on a redirected standard output, and its windows, sliders, keys and
layout, held to what the Linux build's tests hold it to."""

import os
import subprocess
import time
import unittest

import interaction_test
import layout_test
import window_test
import wine
import zoom_test
from harness import have, picture_folder, temporary_folder


class Texts(unittest.TestCase):
    def test_the_banner_then_the_load_failure_as_gbk_bytes_and_status_0(self):
        directory = temporary_folder("edgescope-")
        os.mkdir(os.path.join(directory, "1.jpg"))
        env = wine.environment()
        self.addCleanup(wine.wait_for_wineserver, env)
        for name, folder in {"no file": picture_folder(), "a directory": directory,
                             "random bytes": picture_folder(raw=bytes(range(256)) * 7)}.items():
            with self.subTest(name):
                run = subprocess.run([wine.WINE, wine.PROGRAM], cwd=folder, env=env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(run.stdout, wine.BANNER_BYTES + wine.LOAD_FAILURE_BYTES)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.returncode, 0)


class UnderWine:
    """What differs for the Windows build: how it is started, and that a
    click gives a window the keyboard."""

    command = [wine.WINE, wine.PROGRAM]
    # The library gives the keyboard back to the picture after every slider move.
    slider_takes_keys = False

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

    # The slider channel's ends in the strip above the picture, as measured.
    channel_ends = {"Home": 145, "End": -15}
    channel_height = 12

    @classmethod
    def tearDownClass(cls):
        wine.wait_for_wineserver(wine.environment(cls.x))
        super().tearDownClass()

    def move_slider(self, title, key):
        """Moves the window's slider to an end by clicks in its channel beyond
        the thumb, a page each: the library gives the keyboard back to the
        picture after every slider move, so the slider takes no keys."""
        window = self.windows[title]
        end = self.channel_ends[key]
        left = end if end > 0 else self.x.geometry(window)["WIDTH"] + end
        for _ in range(6):
            self.x.tool("xdotool", "mousemove", "--window", window, str(left),
                        str(self.channel_height), "click", "1")
            time.sleep(0.6)  # not a double click, which the slider ignores


class Windows(UnderWine, window_test.Windows):
    expected_stdout = wine.BANNER_BYTES
    # Wide enough that the Win32 slider, which starts right of its label,
    # has a channel long enough to click in.
    picture_size = (480, 300)


@unittest.skipUnless(have("openbox", "xwininfo", "xprop"), "needs openbox and x11-utils")
class Layout(UnderWine, layout_test.Layout):
    slider_height = 50
    readout_line = (0, 0)  # the caption carries the readout
    # Under a window manager wine keeps a window's Win32 borders inside the
    # manager's frame, and tells no program how wide they are.
    origin_slack = 4
    gap_slack = 8

    def test_the_windows_show_the_picture_as_large_as_four_fit_the_work_area(self):
        self.skipTest("the Win32 layer allows a room of its own beside the picture: wine, "
                      "which keeps a window's Win32 borders inside the manager's frame, "
                      "tells no program the real one")



class Zoom(UnderWine, zoom_test.Zoom):
    pass


class ZoomBundledPicture(UnderWine, zoom_test.BundledPicture):
    pass


class Interaction(UnderWine, interaction_test.Interaction):
    # Windows gives a window without a sizing border no other size.
    windows_take_other_sizes = False


class LargePicture(UnderWine, interaction_test.LargePicture):
    pass


class StartUp(UnderWine, interaction_test.StartUp):
    pass


if __name__ == "__main__":
    unittest.main()
