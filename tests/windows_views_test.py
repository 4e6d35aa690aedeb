"""The views of the Windows build equal those of the Linux build for the
same picture file: both read it and render it with OpenCV 4.6."""

import os
import subprocess
import unittest

import cv2
import numpy as np

import wine
from harness import XServer, photo_like_picture, temporary_folder

LINUX_DUMP = os.environ.get("VIEWS_DUMP", "")
WINDOWS_DUMP = os.environ.get("VIEWS_DUMP_EXE", "")
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "1.jpg")


def pictures(folder):
    """Picture files of odd sizes, both lossy and not, by name."""
    rng = np.random.default_rng(7)
    made = {"photo-1001x733.jpg": photo_like_picture(1001, 733),
            "noise-257x129.png": rng.integers(0, 256, (129, 257, 3), dtype=np.uint8),
            "noise-7x5.png": rng.integers(0, 256, (5, 7, 3), dtype=np.uint8)}
    paths = {"bundled": EXAMPLE}
    for name, picture in made.items():
        paths[name] = os.path.join(folder, name)
        cv2.imwrite(paths[name], picture)
    return paths


@unittest.skipUnless(os.path.isfile(LINUX_DUMP), "needs the Linux build's views_dump")
class SameViews(unittest.TestCase):
    def test_every_view_equals_the_linux_builds(self):
        x = XServer()
        self.addCleanup(x.close)
        env = wine.environment(x)
        self.addCleanup(wine.end_wineserver)
        folder = temporary_folder("edgescope-views-")
        for name, path in pictures(folder).items():
            linux, windows = (os.path.join(folder, name + side) for side in (".linux", ".win"))
            os.mkdir(linux)
            os.mkdir(windows)
            subprocess.run([LINUX_DUMP, path, linux], check=True, timeout=120, capture_output=True,
                           env=dict(os.environ, XDG_RUNTIME_DIR=folder))
            subprocess.run([*wine.WINE, WINDOWS_DUMP, path, windows], check=True,
                           timeout=120, env=env, stdin=subprocess.DEVNULL)
            views = sorted(os.listdir(linux))
            self.assertEqual(len(views), 11)
            self.assertEqual(sorted(os.listdir(windows)), views)
            for view in views:
                with self.subTest(f"{name} {view}"):
                    expected = cv2.imread(os.path.join(linux, view), cv2.IMREAD_UNCHANGED)
                    shown = cv2.imread(os.path.join(windows, view), cv2.IMREAD_UNCHANGED)
                    self.assertTrue(np.array_equal(shown, expected),
                                    f"{np.count_nonzero(shown != expected)} values differ")


if __name__ == "__main__":
    unittest.main()
