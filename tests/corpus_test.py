"""Every bad or odd 1.jpg ends in one of two ways: windows that render, or the
load-failure text with status 0. Never a crash, a hang or a memory blow-up."""

import os
import re
import subprocess
import time
import unittest

import cv2

import make_corpus
from harness import (BANNER, LOAD_FAILURE, SOURCE_TITLE, TITLES, UnderX, XServer, have,
                     shows_exactly, temporary_folder)

OPENS, FAILS, EITHER = "opens", "fails", "either"

EXPECTED = {
    "zero-bytes": FAILS, "random-bytes": FAILS,
    "jpeg-truncated-10": EITHER, "jpeg-truncated-50": EITHER, "jpeg-truncated-90": EITHER,
    "jpeg-damaged-header": EITHER, "jpeg-damaged-scan": EITHER,
    "png-named-jpg": OPENS, "bmp-named-jpg": OPENS, "tiff-named-jpg": OPENS,
    "webp-named-jpg": OPENS, "png-gray": OPENS, "png-paletted": OPENS, "png-16-bit": OPENS,
    "png-rgba": OPENS, "jpeg-cmyk": OPENS, "jpeg-progressive": OPENS,
    "jpeg-exif-orientation": OPENS,
    "jpeg-1x1": OPENS, "jpeg-1x7": OPENS, "jpeg-7x1": OPENS, "jpeg-2x2": OPENS,
    "jpeg-3x3": OPENS, "png-20000x20": OPENS, "png-20x20000": OPENS,
    "png-bomb-65535x65535": FAILS, "png-bomb-100000x100000": FAILS,
    "jpeg-bomb-65535x65535": FAILS,
    "dicom-mark-assertion": FAILS, "dicom-mark-allocation": FAILS,
    "directory": FAILS, "dangling-link": FAILS, "fifo": FAILS,
}

# What the image libraries themselves print about damaged data.
LIBRARY_WARNING = re.compile(
    r"^(Corrupt JPEG data|Premature end of JPEG file|Invalid JPEG|Bogus|Unsupported|"
    r"libpng (warning|error)|TIFF|Warning|\[ WARN|\[ERROR)")

PEAK_MEMORY_LIMIT = 2 << 30
# Seconds until a case counts as hung. Under wine, beside other tests on two
# busy cores, the program's first start in a fresh prefix has taken over 20.
TIME_LIMIT = 120


def make_case_folder(name, corpus):
    folder = temporary_folder(f"edgescope-{name}-")
    target = os.path.join(folder, "1.jpg")
    if name == "directory":
        os.mkdir(target)
    elif name == "dangling-link":
        os.symlink(os.path.join(folder, "gone.jpg"), target)
    elif name == "fifo":
        os.mkfifo(target)
    else:
        os.symlink(os.path.join(corpus, name), target)
    return folder


@unittest.skipUnless(have("Xvfb", "xdotool"), "needs Xvfb and xdotool")
class Corpus(UnderX, unittest.TestCase):
    expected = EXPECTED

    @staticmethod
    def expected_stdout(outcome):
        return (BANNER + (LOAD_FAILURE if outcome == FAILS else "")).encode()

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(width=1920, height=1080)
        cls.corpus = temporary_folder("edgescope-corpus-")
        make_corpus.write_corpus(cls.corpus)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def test_the_corpus_names_every_case(self):
        made = set(os.listdir(self.corpus)) | {"directory", "dangling-link", "fifo"}
        self.assertEqual(made, set(self.expected))

    def test_each_case_opens_or_fails_cleanly(self):
        for name, expected in self.expected.items():
            with self.subTest(name):
                self.check_case(name, expected)

    def check_case(self, name, expected):
        folder = make_case_folder(name, self.corpus)
        started = time.monotonic()
        process = subprocess.Popen(self.command, cwd=folder, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        ended = None
        try:
            outcome, ended = self.wait_for_outcome(process, started)
            if outcome == OPENS:
                self.check_windows(name)
                self.focus(self.x.window_named(SOURCE_TITLE))
                self.x.tool("xdotool", "key", "q")
                ended = self.wait_for_exit(process, started)
        finally:
            if not ended:
                process.kill()
                ended = os.wait4(process.pid, 0)
        _, status, usage = ended
        process.returncode = os.waitstatus_to_exitcode(status)
        stdout, stderr = process.stdout.read(), process.stderr.read()
        process.stdout.close()
        process.stderr.close()

        self.assertLess(time.monotonic() - started, TIME_LIMIT, "took too long")
        self.assertEqual(process.returncode, 0, stderr.decode(errors="replace"))
        self.assertLess(usage.ru_maxrss * 1024, PEAK_MEMORY_LIMIT, "peak memory")
        if expected != EITHER:
            self.assertEqual(outcome, expected)
        self.assertEqual(stdout, self.expected_stdout(outcome))
        for line in stderr.decode(errors="replace").splitlines():
            self.assertRegex(line, LIBRARY_WARNING, "not a library's warning")
        if expected == OPENS:
            self.assertEqual(stderr, b"", "a good picture drew a warning")

    def wait_for_exit(self, process, started):
        """The wait4 result once the program has ended, or None in time."""
        while time.monotonic() - started < TIME_LIMIT:
            ended = os.wait4(process.pid, os.WNOHANG)
            if ended[0]:
                return ended
            time.sleep(0.1)
        return None

    def wait_for_outcome(self, process, started):
        """(FAILS, wait4 result) when it exits, (OPENS, None) when its windows are up."""
        while time.monotonic() - started < TIME_LIMIT:
            ended = os.wait4(process.pid, os.WNOHANG)
            if ended[0]:
                return FAILS, ended
            if all(self.x.window_named(title) for title in TITLES):
                return OPENS, None
            time.sleep(0.2)
        self.fail("neither opened nor failed in time")

    def check_windows(self, name):
        """The source window shows the picture as the reader decodes it, where
        the window library shows it at its own size: it scales tiny pictures up,
        and a picture wider than the screen cannot be captured whole."""
        path = os.path.join(self.corpus, name)
        picture = cv2.imread(path, cv2.IMREAD_COLOR) if os.path.isfile(path) else None
        if picture is None or not 100 <= min(picture.shape[:2]) <= max(picture.shape[:2]) <= 1000:
            return
        window = self.x.window_named(SOURCE_TITLE)
        self.x.tool("xdotool", "windowraise", window)
        deadline = time.monotonic() + 10
        while not shows_exactly(self.x.capture(window), picture):
            self.assertLess(time.monotonic(), deadline, "the source window is wrong")
            time.sleep(0.3)


if __name__ == "__main__":
    unittest.main()
