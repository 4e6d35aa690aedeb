"""edgescope's console: its texts byte for byte, its colours and its charset."""

import os
import resource
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

from harness import (BANNER, COLOUR_OFF, COLOUR_ON, LOAD_FAILURE, PROGRAM, TerminalRun,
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

    def test_terminal_colours_are_restored_and_the_line_starts_a_line(self):
        run = TerminalRun(picture_folder(photo_like_picture()), base_environment(),
                          stderr_too=True)
        self.assertEqual(run.read_until_exit(), 1)
        shown = run.output.replace(b"\r\n", b"\n")
        banner_then_reset = COLOUR_ON + BANNER.encode() + COLOUR_OFF
        self.assertTrue(shown.startswith(banner_then_reset + b"\nedgescope: no display"), shown)
        self.assertTrue(shown.endswith(b"\n"), shown)
        self.assertEqual(shown.count(b"\n"), BANNER.count("\n") + 2, shown)


class TooLarge(unittest.TestCase):
    """A picture that the machine cannot hold is refused before its images are
    allocated. The test runs it under an address-space limit, so that a
    program which tried anyway could not take the test machine's memory."""

    LIMIT = 6 << 30

    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "AddressSanitizer reserves far more address space than the limit")
    def test_a_picture_too_large_for_the_memory_there_is_is_refused(self):
        folder = picture_folder(np.zeros((20000, 20000, 3), np.uint8))
        env = base_environment()
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(
                [PROGRAM], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=out,
                stderr=err, preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_AS, (self.LIMIT, self.LIMIT)))
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual(stdout, BANNER.encode())
        self.assertEqual(stderr.decode(), "edgescope: the picture is too large: 20000 x 20000 "
                         "pixels need 22.4 GiB of memory, and there is 6.0 GiB\n")
        # The decoded picture itself is 1.1 GiB; nothing else of its size.
        self.assertLess(usage.ru_maxrss * 1024, 1.5 * 2**30)


if __name__ == "__main__":
    unittest.main()
