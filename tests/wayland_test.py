"""edgescope in Wayland sessions, under weston's headless compositor: on
Wayland alone its windows open there; with XWayland beside it they open on
X, where they can be tiled."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

import layout_test
from harness import (COLOUR_OFF, COLOUR_ON, EXAMPLES, TITLES, TerminalRun, base_environment,
                     have, runtime_dir, stop, stopped_at_exit)



class Weston:
    """weston with its headless back end, on a socket of its own."""

    def __init__(self, width=1920, height=1080):
        self.socket = f"edgescope-wayland-{os.getpid()}"
        path = os.path.join(runtime_dir(), self.socket)
        self.process = stopped_at_exit(subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={self.socket}",
             f"--width={width}", f"--height={height}", "--idle-time=0"],
            env=base_environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("weston did not start")
            time.sleep(0.1)

    def close(self):
        stop(self.process)


def wayland_titles(log):
    """The titles that a client's WAYLAND_DEBUG log gave its top-level windows."""
    return set(re.findall(r'xdg_toplevel@\d+\.set_title\("(.*)"\)', log))


def wayland_buffers(log):
    """(width, height) of every shared-memory buffer in a WAYLAND_DEBUG log."""
    return [(int(w), int(h)) for w, h in re.findall(
        r"wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),", log)]


def pictures_buffered(log):
    """How many buffers in a WAYLAND_DEBUG log can hold the bundled picture."""
    return sum(w >= 600 and h >= 400 for w, h in wayland_buffers(log))


@unittest.skipUnless(have("weston"), "needs weston")
class WaylandOnly(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.weston = Weston()

    @classmethod
    def tearDownClass(cls):
        cls.weston.close()

    def test_the_windows_open_on_wayland_and_sigterm_restores_the_terminal(self):
        with tempfile.TemporaryFile() as log:
            env = base_environment(WAYLAND_DISPLAY=self.weston.socket, WAYLAND_DEBUG="client",
                                   XDG_SESSION_TYPE="wayland")
            run = TerminalRun(EXAMPLES, env, stderr=log)
            # Until every window has its title and a buffer for its picture.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and run.read_for(0.2):
                log.seek(0)
                shown = log.read().decode(errors="replace")
                if wayland_titles(shown) >= set(TITLES) and \
                        pictures_buffered(shown) >= len(TITLES):
                    break
            run.kill(signal.SIGTERM)
            status = run.read_until_exit()
        self.assertLessEqual(set(TITLES), wayland_titles(shown), "the four windows' titles")
        self.assertGreaterEqual(pictures_buffered(shown), len(TITLES),
                                "a buffer of the picture's size for each window")
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertTrue(run.output.startswith(COLOUR_ON), run.output)
        self.assertTrue(run.output.endswith(COLOUR_OFF), run.output)


@unittest.skipUnless(have("weston"), "needs weston")
class XWaylandSession(layout_test.Layout):
    """A Wayland session with an X display too, as KDE's and GNOME's have."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.weston = Weston()

    @classmethod
    def tearDownClass(cls):
        cls.weston.close()
        super().tearDownClass()

    def environment(self):
        return self.x.env(WAYLAND_DISPLAY=self.weston.socket, XDG_SESSION_TYPE="wayland")


if __name__ == "__main__":
    unittest.main()
