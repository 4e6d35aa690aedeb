"""The x86 build under wine, where a process has 4 GiB of addresses: a
picture that its address space cannot hold is refused up front with what
there is, and one as large as the room that the refusal names runs a whole
session, both sliders at both ends, zoom, pan and q."""

import re
import subprocess
import unittest

import cv2

import wine
import zoom_test
from harness import GIB, RUN_BYTES_PER_PIXEL, photo_like_picture, picture_folder
from interaction_test import QuitsCleanly
from windows_test import UnderWine

REFUSAL = re.compile(r"edgescope: the picture is too large: (\d+) x (\d+) pixels need "
                     r"([\d.]+) GiB of memory, and there is ([\d.]+) GiB\r?\n")


def photo_of(width, height):
    """A photograph-like picture of that size, with edges at every scale."""
    return cv2.resize(photo_like_picture(2000, 1500), (width, height))


def refusal(folder):
    """(need, there is) in GiB, as the program's line says, for the picture in `folder`."""
    run = subprocess.run([*wine.WINE, wine.PROGRAM], cwd=folder, env=wine.environment(),
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    line = REFUSAL.fullmatch(run.stderr.decode("gbk"))
    assert line and run.returncode == 1, (run.returncode, run.stderr)
    return float(line.group(3)), float(line.group(4))


class AddressSpace(UnderWine, QuitsCleanly, zoom_test.WholeSession, zoom_test.FourWindows,
                   unittest.TestCase):
    # 3.3 GiB for a run: a little more than an x86 process has beside the
    # program and the picture, so that the room the line names is near the
    # most there is.
    too_large = (12000, 5400)
    # One x86 process reads and first renders 48 megapixels, beside the
    # other builds' tests.
    start_timeout = 300

    @classmethod
    def picture_folder(cls):
        need, there_is = refusal(picture_folder(photo_of(*cls.too_large)))
        width, height = cls.too_large
        cls.refused = need, there_is
        # The largest picture of this width that the room named holds, less
        # what the line's one decimal may have rounded up.
        room = (there_is - 0.05) * GIB
        return picture_folder(photo_of(width, int(room // (RUN_BYTES_PER_PIXEL * width))))

    def expect_windows(self, region, timeout=300, sizes=None):
        super().expect_windows(region, timeout, sizes)

    def move_slider(self, title, key):
        self.give_slider_the_keyboard(title)
        self.press_keys(title, key)

    def test_the_room_named_by_a_refusal_holds_a_whole_session(self):
        need, there_is = self.refused
        self.assertAlmostEqual(need, self.too_large[0] * self.too_large[1] *
                               RUN_BYTES_PER_PIXEL / GIB, delta=0.05)
        # What is left of 4 GiB beside the program and the picture it read.
        self.assertLess(there_is, 4.0)
        self.assertGreater(self.picture[0] * self.picture[1], 40e6)
        self.both_sliders_zoom_and_pan()
        self.type_q_and_expect_the_end()


if __name__ == "__main__":
    unittest.main()
