"""edgescope's console: its texts byte for byte, its colours and its charset."""

import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import numpy as np

from harness import (BANNER, COLOUR_OFF, COLOUR_ON, EXAMPLES, LOAD_FAILURE, PROGRAM, TITLES,
                     TerminalRun, XServer, base_environment, have, photo_like_picture,
                     picture_folder, run_to_end, temporary_folder)



def wait_for_output(run, expected, timeout=20):
    """Reads the run's terminal until `expected` has been shown."""
    deadline = time.monotonic() + timeout
    while expected not in run.output and time.monotonic() < deadline and run.read_for(0.1):
        pass


def unreadable_folders():
    """Folders whose 1.jpg the program cannot show, by name."""
    directory = temporary_folder("edgescope-")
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
    locales = temporary_folder("edgescope-locale-")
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
                         "pixels need 20.1 GiB of memory, and there is 6.0 GiB\n")
        # The decoded picture itself is 1.1 GiB; nothing else of its size.
        self.assertLess(usage.ru_maxrss * 1024, 1.5 * 2**30)


def memory_cgroup():
    """(version, directory) of this process's memory cgroup as mounted here, or
    None: cgroup v1's memory controller where it is mounted, else the
    unified hierarchy."""
    try:
        with open("/proc/self/cgroup") as file:
            groups = [line.rstrip("\n").split(":", 2) for line in file]
        with open("/proc/self/mountinfo") as file:
            mounts = [line.split() for line in file]
    except OSError:
        return None
    for version in ("v1", "v2"):
        for _, controllers, path in groups:
            if (version == "v1") != ("memory" in controllers.split(",")):
                continue
            if version == "v2" and controllers:
                continue
            for fields in mounts:
                after = fields[fields.index("-") + 1:]
                kind = "v1" if after[0] == "cgroup" and "memory" in after[2].split(",") else \
                    "v2" if after[0] == "cgroup2" else None
                root, point = fields[3], fields[4]
                if kind == version and (path + "/").startswith(root.rstrip("/") + "/"):
                    return version, point + path[len(root.rstrip("/")):]
    return None


def limited_cgroup(limit):
    """A new child of this process's memory cgroup limited to `limit` bytes
    of memory and swap, or the reason why none can be made here."""
    if os.geteuid() != 0:
        return None, "making a cgroup needs root"
    found = memory_cgroup()
    if found is None:
        return None, "no memory cgroup hierarchy is mounted"
    version, parent = found
    child = os.path.join(parent, f"edgescope-test-{os.getpid()}")
    try:
        if version == "v2":
            with open(os.path.join(parent, "cgroup.subtree_control"), "r+") as control:
                if "memory" not in control.read().split():
                    control.write("+memory")
        os.mkdir(child)
    except OSError as error:
        return None, f"cannot make a child of {parent}: {error}"
    files = ({"memory.limit_in_bytes": limit, "memory.memsw.limit_in_bytes": limit}
             if version == "v1" else {"memory.max": limit, "memory.swap.max": 0})
    for name, value in files.items():
        path = os.path.join(child, name)
        if os.path.exists(path):
            with open(path, "w") as file:
                file.write(str(value))
    return child, None


class ContainerMemoryLimit(unittest.TestCase):
    """In a memory cgroup of 2 GiB, as a container would give it, a picture
    that needs more is refused with the program's own line; otherwise the
    kernel would kill it midway."""

    LIMIT = 2 << 30

    def test_a_picture_beyond_the_cgroup_limit_is_refused(self):
        child, why_not = limited_cgroup(self.LIMIT)
        if child is None:
            self.skipTest(why_not)
        self.addCleanup(os.rmdir, child)
        with open(os.path.join(child, next(name for name in os.listdir(child) if name in (
                "memory.memsw.limit_in_bytes", "memory.swap.max")))) as swap_limit:
            self.assertEqual(int(swap_limit.read()), self.LIMIT if "memsw" in swap_limit.name
                             else 0, "swap limited too")

        def join_the_group():
            with open(os.path.join(child, "cgroup.procs"), "w") as procs:
                procs.write(str(os.getpid()))

        folder = picture_folder(np.zeros((6000, 8000, 3), np.uint8))
        run = subprocess.run([PROGRAM], cwd=folder, env=base_environment(),
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                             preexec_fn=join_the_group)
        self.assertEqual(run.stdout, BANNER.encode())
        self.assertEqual(run.stderr.decode(), "edgescope: the picture is too large: 8000 x 6000 "
                         "pixels need 2.4 GiB of memory, and there is 2.0 GiB\n")
        self.assertEqual(run.returncode, 1)


class LibraryAbort(unittest.TestCase):
    """The window system's fatal errors abort the program; the terminal's
    colours come back first, and the abort keeps its status."""

    def test_a_missing_platform_plugin_aborts_with_the_terminal_restored(self):
        run = TerminalRun(picture_folder(photo_like_picture()),
                          base_environment(QT_QPA_PLATFORM="nosuchplugin"))
        status = run.read_until_exit()
        self.assertEqual(status, -signal.SIGABRT, run.stderr)
        self.assertIn(b'Could not find the Qt platform plugin "nosuchplugin"', run.stderr)
        shown = run.output.replace(b"\r\n", b"\n")
        self.assertEqual(shown, COLOUR_ON + BANNER.encode() + COLOUR_OFF)

    def test_crashes_end_by_their_signal_with_the_terminal_restored(self):
        # No core files from these deliberate crashes.
        core_limit = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, core_limit[1]))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, core_limit)
        folder = picture_folder(photo_like_picture())
        for name in ("SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"):
            number = getattr(signal, name)
            with self.subTest(name):
                run = TerminalRun(folder, base_environment(QT_QPA_PLATFORM="offscreen"))
                wait_for_output(run, BANNER.encode().replace(b"\n", b"\r\n"))
                run.kill(number)
                self.assertEqual(run.read_until_exit(), -number)
                self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)

    @unittest.skipUnless(have("Xvfb"), "needs Xvfb")
    def test_the_x_server_going_away_ends_it_with_the_terminal_restored(self):
        x = XServer(1920, 1080)
        run = TerminalRun(EXAMPLES, x.env())
        x.wait_for_windows(TITLES)
        x.process.kill()
        x.process.wait()
        self.assertNotEqual(run.read_until_exit(), 0)
        self.assertIn(b"X11", run.stderr)
        self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)


if __name__ == "__main__":
    unittest.main()
