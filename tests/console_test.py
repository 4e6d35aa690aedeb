"""edgescope's console: its texts byte for byte, its colours and its charset."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import (BANNER, COLOUR_OFF, COLOUR_ON, LOAD_FAILURE, TerminalRun,
                     base_environment, photo_like_picture, picture_folder, run_to_end)


def unreadable_folders():
    """Folders whose 1.jpg the program cannot show, by name."""
    directory = tempfile.mkdtemp(prefix="edgescope-")
    os.mkdir(os.path.join(directory, "1.jpg"))
    return {
        "no file": picture_folder(),
        "empty file": picture_folder(raw=b""),
        "random bytes": picture_folder(raw=bytes(range(256)) * 7),
        "a directory": directory,
    }


class LoadFailure(unittest.TestCase):
    def test_prints_the_banner_then_the_failure_and_exits_0(self):
        expected = (BANNER + LOAD_FAILURE).encode()
        for name, folder in unreadable_folders().items():
            with self.subTest(name):
                run = run_to_end(folder, base_environment())
                self.assertEqual(run.stdout, expected)
                self.assertEqual(run.stderr, b"")
                self.assertEqual(run.returncode, 0)


class Terminal(unittest.TestCase):
    def test_colours_are_set_before_the_banner_and_reset_last(self):
        run = TerminalRun(picture_folder(), base_environment())
        status = run.read_until_exit()
        self.assertEqual(status, 0)
        shown = run.output.replace(b"\r\n", b"\n")
        self.assertEqual(shown, COLOUR_ON + (BANNER + LOAD_FAILURE).encode() + COLOUR_OFF)


def make_gbk_locale():
    """A private zh_CN.GBK locale directory, or None where it cannot be made."""
    if not shutil.which("localedef"):
        return None
    locales = tempfile.mkdtemp(prefix="edgescope-locale-")
    made = subprocess.run(["localedef", "-i", "zh_CN", "-f", "GBK",
                           os.path.join(locales, "zh_CN.GBK")], capture_output=True)
    if not os.path.isdir(os.path.join(locales, "zh_CN.GBK")):
        print(made.stderr.decode(errors="replace"))
        return None
    return locales


class Charset(unittest.TestCase):
    def test_gbk_locale_gets_gbk_bytes(self):
        locales = make_gbk_locale()
        if locales is None:
            self.skipTest("no GBK locale can be made here (localedef or zh_CN data missing)")
        env = base_environment(LANG="zh_CN.GBK", LOCPATH=locales)
        run = run_to_end(picture_folder(), env)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, (BANNER + LOAD_FAILURE).encode("gbk"))
        self.assertTrue(run.stdout.endswith(LOAD_FAILURE.encode("gbk")))
        self.assertEqual(len(LOAD_FAILURE.encode("gbk")), 29)

    def test_a_locale_without_chinese_gets_utf8_unchanged(self):
        for lang in ("C", "POSIX"):
            with self.subTest(lang):
                run = run_to_end(picture_folder(), base_environment(LANG=lang, LC_ALL=lang))
                self.assertEqual(run.stdout, (BANNER + LOAD_FAILURE).encode())


def unused_display():
    number = 4000
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class NoDisplay(unittest.TestCase):
    def test_one_clear_line_and_status_1_after_the_banner(self):
        folder = picture_folder(photo_like_picture())
        for name, env in {"DISPLAY unset": base_environment(),
                          "DISPLAY unreachable": base_environment(DISPLAY=unused_display())
                          }.items():
            with self.subTest(name):
                run = run_to_end(folder, env)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, BANNER.encode())
                lines = run.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn("display", lines[0])

    def test_terminal_colours_are_restored(self):
        run = TerminalRun(picture_folder(photo_like_picture()), base_environment())
        self.assertEqual(run.read_until_exit(), 1)
        self.assertTrue(run.output.startswith(COLOUR_ON))
        self.assertTrue(run.output.endswith(COLOUR_OFF))


if __name__ == "__main__":
    unittest.main()
