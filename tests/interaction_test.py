"""A demanding user under a window manager: input faster than the views
render, windows closed or resized by hand, the slider's label clicked, a
wheel turned mid-drag, q typed before the windows are up, starts and ends
one after another on a busy machine. Every window must
end up showing exactly what the test's own reduction of cv2's views gives,
and q must still end the program with status 0."""

import os
import subprocess
import sys
import time
import unittest

import cv2

from harness import (CANNY_TITLE, PROGRAM, SCHARR_TITLE, SOBEL_TITLE, SOURCE_TITLE, TITLES, UnderX,
                     WindowManager, XServer, canny_view, found_at, have, panned,
                     photo_like_picture, picture_folder, scharr_view, shown_picture_sizes,
                     shown_region, sobel_view, stop, wait_until, whole_picture, zoomed)
from zoom_test import DOUBLE_CLICK_PAUSE, FourWindows

needs_x = unittest.skipUnless(have("Xvfb", "xdotool", "openbox", "wmctrl"),
                              "needs Xvfb, xdotool, openbox and wmctrl")


class QuitsCleanly:
    def type_q_and_expect_the_end(self, title=SOURCE_TITLE):
        """q in the window `title` ends the program, with status 0."""
        self.focus(self.windows[title])
        self.x.tool("xdotool", "key", "q")
        self.assertEqual(self.process.wait(60), 0)

    def visible_windows(self):
        return set(self.x.tool("xdotool", "search", "--onlyvisible", "--name", "").split())


@needs_x
class Interaction(QuitsCleanly, FourWindows, unittest.TestCase):
    """A picture larger than a quarter of the screen."""

    @staticmethod
    def picture_folder():
        return picture_folder(photo_like_picture(1600, 1200))

    def test_a_closed_window_stays_closed_while_the_others_zoom_pan_and_reset(self):
        closed = self.windows.pop(CANNY_TITLE)
        self.x.tool("wmctrl", "-i", "-c", closed)
        self.assertTrue(wait_until(lambda: self.x.window_named(CANNY_TITLE) is None),
                        "not closed")
        at = (self.size[0] // 2, self.size[1] // 2)
        for name, act in (("a wheel", lambda: self.wheel(SOBEL_TITLE, at, 4)),
                          ("a drag", lambda: self.drag(SCHARR_TITLE, at, (-60, -40))),
                          ("a double click", lambda: self.double_click(SOURCE_TITLE, at))):
            with self.subTest(name):
                act()
                self.expect_windows(self.region)
                self.assertIsNone(self.x.window_named(CANNY_TITLE), "the closed window is back")
        self.type_q_and_expect_the_end(SOBEL_TITLE)

    def test_the_slider_label_opens_no_dialog_by_click_or_keyboard(self):
        before = self.visible_windows()
        window = self.windows[CANNY_TITLE]
        height = self.x.geometry(window)["HEIGHT"]
        # The label is at the left of the slider's strip, below or above
        # the picture; the value in it is what a click would edit.
        for y in (height - 12, 12):
            self.x.tool("xdotool", "mousemove", "--window", window, "40", str(y), "click", "1")
            time.sleep(0.5)
        self.focus(window)
        self.x.tool("xdotool", "key", "--delay", "150", "shift+Tab", "space", "Tab", "space",
                    "Return")
        time.sleep(1)
        self.assertEqual(self.visible_windows() - before, set(), "windows that opened")
        self.type_q_and_expect_the_end(CANNY_TITLE)

    def test_a_wheel_during_a_drag_zooms_and_the_drag_goes_on_from_there(self):
        self.wheel(SOURCE_TITLE, (self.size[0] // 2, self.size[1] // 2), 3)
        press, middle, end = (200, 150), (170, 130), (120, 100)
        self.x.tool("xdotool", *self.pointer_at(SOBEL_TITLE, press), "sleep", "0.2",
                    "mousedown", "1", *self.pointer_at(SOBEL_TITLE, middle), "sleep", "0.2",
                    "click", "--repeat", "2", "--delay", "80", "4", "sleep", "0.2",
                    *self.pointer_at(SOBEL_TITLE, end), "sleep", "0.2", "mouseup", "1")
        region = panned(self.region, self.picture, self.size,
                        (middle[0] - press[0], middle[1] - press[1]))
        region = zoomed(region, self.picture, self.size, middle, 2)
        self.region = panned(region, self.picture, self.size,
                             (end[0] - middle[0], end[1] - middle[1]))
        time.sleep(DOUBLE_CLICK_PAUSE)
        self.expect_windows(self.region)

    def shown_size(self, window):
        """The window's size on the screen, or None while none of it is
        shown, as for a moment while the window manager restores it."""
        shown = self.x.capture(window)
        return None if shown is None else shown.shape[1::-1]

    def picture_size_once_resized(self, window, outer):
        """The size of the window's picture once the window has grown from
        the geometry `outer` and keeps its new size, twice in a row."""
        sizes_seen = [None]

        def settled():
            shape = self.shown_size(window)
            settled = shape is not None and shape == sizes_seen[-1]
            sizes_seen.append(shape)
            return settled and shape > (outer["WIDTH"], outer["HEIGHT"])

        self.assertTrue(wait_until(settled, interval=0.5), f"not resized: {sizes_seen}")
        width, height = sizes_seen[-1]
        grown = (self.size[0] + width - outer["WIDTH"], self.size[1] + height - outer["HEIGHT"])
        self.assertGreater(min(grown[0] - self.size[0], grown[1] - self.size[1]), 0)
        return grown

    def test_a_maximised_window_fills_the_screen_and_a_double_click_fits_the_picture_to_it(self):
        self.wheel(SOURCE_TITLE, (self.size[0] // 2, self.size[1] // 2), 3)
        self.expect_windows(self.region)
        window = self.windows[SCHARR_TITLE]
        outer = self.x.geometry(window)
        all_windows = self.windows
        self.addCleanup(setattr, self, "windows", all_windows)
        maximised = "maximized_vert,maximized_horz"
        self.x.tool("wmctrl", "-i", "-r", window, "-b", "add," + maximised)
        grown = self.picture_size_once_resized(window, outer)
        self.assertTrue(grown[0] > self.screen[0] // 2 and grown[1] > self.screen[1] // 2,
                        f"a maximised window's picture is {grown}")
        # It covers the others, on the screen that is read: it alone shows
        # the region's origin at its scale, filling its new size.
        self.windows = {SCHARR_TITLE: window}
        self.expect_windows(self.region, sizes={SCHARR_TITLE: grown})
        self.double_click(SCHARR_TITLE, (grown[0] // 2, grown[1] // 2))
        self.region = whole_picture(self.picture, grown)
        self.expect_windows(self.region, sizes={SCHARR_TITLE: grown})
        # Back at its size, every window shows the fitted region there.
        self.x.tool("wmctrl", "-i", "-r", window, "-b", "remove," + maximised)
        self.assertTrue(wait_until(lambda: self.shown_size(window) ==
                                   (outer["WIDTH"], outer["HEIGHT"])), "not restored")
        self.windows = all_windows
        self.expect_windows(self.region)
        self.type_q_and_expect_the_end(SCHARR_TITLE)

    def test_a_resized_window_fills_its_size_with_the_region_and_the_mouse_follows(self):
        # Zoomed in, so that the grown part shows the picture too.
        self.wheel(SOURCE_TITLE, (self.size[0] // 2, self.size[1] // 2), 3)
        self.expect_windows(self.region)
        # Openbox keeps a window at the size it asks for, as most window
        # managers do; without one the resize reaches the window as a tiling
        # window manager's does.
        self.manager.close()
        self.addCleanup(lambda: setattr(type(self), "manager", WindowManager(self.x)))
        # The window at the grid's bottom right, which grows over no other.
        window = self.windows[SCHARR_TITLE]
        outer = self.x.geometry(window)
        self.x.tool("xdotool", "windowsize", "--sync", window, str(outer["WIDTH"] + 120),
                    str(outer["HEIGHT"] + 70))
        grown = self.picture_size_once_resized(window, outer)
        sizes = {SCHARR_TITLE: grown}
        self.expect_windows(self.region, sizes=sizes)
        # Beyond the other windows' size, in the grown part.
        at = (self.size[0] + (grown[0] - self.size[0]) // 2,
              self.size[1] + (grown[1] - self.size[1]) // 2)
        before = self.region
        self.wheel(SCHARR_TITLE, at, 2)
        # Kept on the picture in the window that the wheel turned in.
        self.region = zoomed(before, self.picture, grown, at, 2)
        self.expect_windows(self.region, sizes=sizes)
        for axis in (0, 1):
            self.assertAlmostEqual(before[0][axis] + (at[axis] + 0.5) / before[1],
                                   self.region[0][axis] + (at[axis] + 0.5) / self.region[1],
                                   places=6, msg="the point under the cursor moved")
        self.type_q_and_expect_the_end(SCHARR_TITLE)

    def test_a_burst_of_wheel_notches_ends_at_the_region_that_all_of_them_ask(self):
        at = (self.size[0] // 3, self.size[1] // 2)
        notches = []
        for n in range(201):
            button = "4" if n % 2 == 0 else "5"
            notches += ["mousedown", button, "mouseup", button]
        self.x.tool("xdotool", *self.pointer_at(SCHARR_TITLE, at), "sleep", "0.2", *notches)
        self.region = zoomed(self.region, self.picture, self.size, at, 1)
        self.expect_windows(self.region, timeout=60)
        self.type_q_and_expect_the_end()


@needs_x
class LargePicture(QuitsCleanly, FourWindows, unittest.TestCase):
    """24 megapixels, where one render of a view takes long."""

    @staticmethod
    def picture_folder():
        return picture_folder(photo_like_picture(6000, 4000))

    def test_slider_moves_faster_than_renders_end_at_the_last_level_exactly(self):
        self.give_slider_the_keyboard(CANNY_TITLE)
        self.press_keys(CANNY_TITLE, "Home")
        self.press_keys(CANNY_TITLE, *["Right"] * 60, delay=15)
        self.views = dict(self.views, **{CANNY_TITLE: canny_view(self.source, 60)})
        self.expect_windows(self.region, timeout=60)
        self.type_q_and_expect_the_end(CANNY_TITLE)


@needs_x
class RepeatedStarts(UnderX, unittest.TestCase):
    """The program started again and again beside a busy core, as on a busy
    laptop: each time every window reaches its planned size with its view,
    and q ends the program with status 0 and nothing on its standard error."""

    starts = 20

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(1920, 1080)
        cls.manager = WindowManager(cls.x)
        cls.folder = picture_folder(photo_like_picture(640, 480))
        source = cv2.imread(os.path.join(cls.folder, "1.jpg"), cv2.IMREAD_COLOR)
        cls.picture = source.shape[1::-1]
        cls.views = {SOURCE_TITLE: source, CANNY_TITLE: canny_view(source, 1),
                     SOBEL_TITLE: sobel_view(source, 1), SCHARR_TITLE: scharr_view(source)}

    @classmethod
    def tearDownClass(cls):
        cls.manager.close()
        cls.x.close()

    def shown_whole(self, windows, process):
        """Whether all four windows of `process` show their whole views at
        one size, that of the picture's window; `windows` found again where
        one cannot be read."""
        captures = {title: self.x.capture(window) for title, window in windows.items()}
        if any(capture is None for capture in captures.values()):
            # wine may make a window anew while it opens
            windows.update(self.x.wait_for_windows(TITLES, timeout=60,
                                                   pid=self.window_owner(process)))
            return False
        for size in shown_picture_sizes(captures[SOURCE_TITLE].shape[1::-1], self.picture):
            region = whole_picture(self.picture, size)
            if all(found_at(captures[title], shown_region(view, region, size,
                                                          edges=title == CANNY_TITLE))
                   for title, view in self.views.items()):
                return True
        return False

    def start_and_quit(self, started=lambda process: None):
        """Starts the program, calls `started` with its process, then expects
        the planned windows with their views, and q to end it cleanly."""
        process = subprocess.Popen(self.command, cwd=self.folder, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            started(process)
            windows = self.x.wait_for_windows(TITLES, timeout=60, pid=self.window_owner(process))
            self.assertTrue(wait_until(lambda: self.shown_whole(windows, process), 60),
                            "a window without its planned size or its view: " +
                            str({title: self.x.geometry(window)
                                 for title, window in windows.items()}))
            self.focus(windows[SOURCE_TITLE])
            self.x.tool("xdotool", "key", "q")
            status = process.wait(60)
            self.assertEqual((status, process.stderr.read().decode()), (0, ""))
        finally:
            stop(process)
            process.communicate()
        self.assertTrue(wait_until(lambda: not any(map(self.x.window_named, TITLES))),
                        "the windows stayed after the end")

    def test_every_start_reaches_the_planned_windows_and_every_q_ends_with_status_0(self):
        load = subprocess.Popen([sys.executable, "-c", "while True: pass"])
        self.addCleanup(stop, load)
        for start in range(self.starts):
            with self.subTest(start=start):
                self.start_and_quit()


@needs_x
class StartUp(unittest.TestCase):
    """q typed while a 24-megapixel picture opens, before the program waits
    for keys."""

    command = [PROGRAM]

    def environment(self):
        return self.x.env()

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(1920, 1080)
        cls.manager = WindowManager(cls.x)
        cls.folder = picture_folder(photo_like_picture(6000, 4000))

    @classmethod
    def tearDownClass(cls):
        cls.manager.close()
        cls.x.close()

    def test_q_typed_as_the_first_window_opens_ends_the_program(self):
        process = subprocess.Popen(self.command, cwd=self.folder,
                                   env=self.environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(process.communicate)
        self.addCleanup(process.kill)
        first = self.x.wait_for_windows([SOURCE_TITLE], timeout=60)[SOURCE_TITLE]
        self.x.tool("xdotool", "windowfocus", first, "key", "--window", first, "q")
        self.assertEqual(process.wait(60), 0)


if __name__ == "__main__":
    unittest.main()
