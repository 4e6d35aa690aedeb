"""Where edgescope's windows open and how big they are, under a window
manager on a 1920x1080 screen: a 2x2 grid of compact windows, with pictures
too large for it shown scaled down."""

import os
import subprocess
import time
import unittest

import cv2

from harness import (CANNY_TITLE, EXAMPLES, SCHARR_TITLE, SOBEL_TITLE, SOURCE_TITLE, TITLES, UnderX,
                     WindowManager, XServer, canny_view, found_at, have, photo_like_picture,
                     picture_folder, scharr_view, shown_picture_sizes, shown_region,
                     shows_exactly, sobel_view, stop, wait_until, whole_picture)

SCREEN = (1920, 1080)
GRID = ((SOURCE_TITLE, CANNY_TITLE), (SOBEL_TITLE, SCHARR_TITLE))


def intersect(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


@unittest.skipUnless(have("Xvfb", "xdotool", "openbox", "xwininfo", "xprop"),
                     "needs Xvfb, xdotool, openbox and x11-utils")
class Layout(UnderX, unittest.TestCase):
    slider_height = 30  # the most a slider's strip may take
    readout_line = (10, 20)  # the least and the most height of the line below a picture
    manager_command = ("openbox",)
    origin_slack = 0  # how far from the work area's corner the first frame may be
    gap_slack = 1  # the most room between a column or row and the one it follows
    screen_dpi = None  # the desktop's font resolution, Xft.dpi, where one is set
    frame_in_capture = 0  # the most width that a window's capture holds beside its picture

    def check_scaled(self, captures, views, size):
        """Each window's capture shows its whole view reduced to `size`, pixel
        for pixel: by the mean, and the Canny view by the mean of its edges."""
        picture = views[SOURCE_TITLE].shape[1::-1]
        for title, view in views.items():
            with self.subTest(title):
                expected = shown_region(view, whole_picture(picture, size), size,
                                        edges=title == CANNY_TITLE)
                self.assertTrue(shows_exactly(captures[title], expected),
                                "not the view, reduced")

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(*SCREEN)
        if cls.screen_dpi:
            cls.x.tool("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                       "RESOURCE_MANAGER", f"Xft.dpi:\t{cls.screen_dpi}\n")
        cls.manager = WindowManager(cls.x, cls.manager_command)

    @classmethod
    def tearDownClass(cls):
        cls.manager.close()
        cls.x.close()

    def open_windows(self, folder):
        process = subprocess.Popen(self.command, cwd=folder, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.communicate)
        self.addCleanup(process.kill)
        self.process = process
        windows = self.x.wait_for_windows(TITLES, timeout=60)
        # Placed once the window manager has framed them and the program
        # has moved them apart (a manager may first put one over another),
        # and sized once the last view has shown, when the Scharr window is
        # as wide as the picture's (neither has a slider); wait until they
        # stay so. A window opens small before its view first shows.
        frames, settled = None, time.monotonic() + 90
        while time.monotonic() < settled:
            now = {title: self.x.frame(window) for title, window in windows.items()}
            widths = [self.x.geometry(windows[title])["WIDTH"]
                      for title in (SOURCE_TITLE, SCHARR_TITLE)]
            apart = not any(intersect(now[first], now[second])
                            for first in TITLES for second in TITLES if first < second)
            if now == frames and apart and abs(widths[0] - widths[1]) <= 2:
                return windows, frames
            frames = now
            time.sleep(0.5)
        self.fail(f"the windows' frames did not settle in 90 s: {frames}")

    def check_grid(self, frames):
        for title, frame in frames.items():
            left, top, width, height = frame
            self.assertTrue(0 <= left and 0 <= top and left + width <= SCREEN[0] and
                            top + height <= SCREEN[1], f"{title} off screen: {frame}")
        for first in TITLES:
            for second in TITLES:
                if first < second:
                    self.assertFalse(intersect(frames[first], frames[second]),
                                     f"{first} {frames[first]} covers {second} {frames[second]}")
        (top_left, top_right), (bottom_left, bottom_right) = GRID
        self.assertLessEqual(max(frames[top_left][:2]), self.origin_slack,
                             "top left of the work area")
        self.assertEqual(frames[top_right][1], frames[top_left][1])
        self.assertEqual(frames[bottom_left][0], frames[top_left][0])
        self.assertEqual(frames[bottom_right][0], frames[top_right][0])
        self.assertEqual(frames[bottom_right][1], frames[bottom_left][1])
        # Each column as wide and each row as tall as its largest frame.
        column_end = max(frames[title][0] + frames[title][2] for title in (top_left, bottom_left))
        row_end = max(frames[title][1] + frames[title][3] for title in (top_left, top_right))
        self.assertLessEqual(frames[top_right][0] - column_end, self.gap_slack, "column gap")
        self.assertLessEqual(frames[bottom_left][1] - row_end, self.gap_slack, "row gap")

    def shown_whole(self, capture, source):
        """The size at which `capture` shows the whole picture `source`,
        reduced by the mean where it is, and where; or (None, None). Whichever
        side limits it, the size is the picture's scaled and cut to whole
        pixels, as wide as the capture less at most `frame_in_capture`. With
        a frame in the capture, the window may have been given a picture
        area a little larger than that, and fit the picture to it."""
        picture = source.shape[1::-1]
        height, width = capture.shape[:2]
        least, most = self.readout_line
        for shown_width in range(width, width - self.frame_in_capture - 1, -1):
            sizes = shown_picture_sizes((shown_width, height), picture)
            if self.frame_in_capture:
                sizes += [(shown_width, h) for h in range(height - least, height - most - 1, -1)]
            for size in sizes:
                at = found_at(capture, shown_region(source, whole_picture(picture, size), size))
                if at is not None:
                    return size, at
        return None, None

    def check_window_sizes(self, windows, picture_size):
        width, height = picture_size
        least, most = self.readout_line
        for title, window in windows.items():
            size = self.x.geometry(window)
            slider = self.slider_height if title in (CANNY_TITLE, SOBEL_TITLE) else 0
            with self.subTest(title):
                self.assertLessEqual(abs(size["WIDTH"] - width), 2, size)
                self.assertGreaterEqual(size["HEIGHT"], height + least - 2, size)
                self.assertLessEqual(size["HEIGHT"], height + most + slider + 2, size)

    def check_windows_alike(self, windows, slack):
        """The four windows as wide as one another, the picture's and the
        Scharr window as tall, and the Canny and Sobel windows taller by
        their sliders."""
        sizes = {title: self.x.geometry(window) for title, window in windows.items()}
        source = sizes[SOURCE_TITLE]
        for title, size in sizes.items():
            with self.subTest(title):
                self.assertLessEqual(abs(size["WIDTH"] - source["WIDTH"]), slack, size)
                if title in (CANNY_TITLE, SOBEL_TITLE):
                    self.assertGreater(size["HEIGHT"], source["HEIGHT"] + slack, size)
                else:
                    self.assertLessEqual(abs(size["HEIGHT"] - source["HEIGHT"]), slack, size)

    def test_the_bundled_picture_opens_in_a_grid_of_compact_windows(self):
        windows, frames = self.open_windows(EXAMPLES)
        self.check_grid(frames)
        self.check_window_sizes(windows, (600, 400))

    def test_a_picture_larger_than_the_screen_is_shown_whole_and_scaled(self):
        folder = picture_folder(photo_like_picture(4000, 3000))
        windows, frames = self.open_windows(folder)
        self.check_grid(frames)
        source = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
        captures = {title: self.x.capture(window) for title, window in windows.items()}
        shown, _ = self.shown_whole(captures[SOURCE_TITLE], source)
        self.assertIsNotNone(shown, "the picture's window does not show it whole")
        self.assertLess(shown[0], 4000 / 2)
        self.check_window_sizes(windows, shown)

        views = {SOURCE_TITLE: source, CANNY_TITLE: canny_view(source, 1),
                 SOBEL_TITLE: sobel_view(source, 1), SCHARR_TITLE: scharr_view(source)}
        self.check_scaled(captures, views, shown)


    def work_area(self):
        """(left, top, width, height) of the work area that the window
        manager publishes, or the whole screen."""
        said = self.x.tool("xprop", "-root", "_NET_WORKAREA").partition("=")[2]
        return tuple(int(n) for n in said.split(",")[:4]) if said else (0, 0) + SCREEN

    def test_the_windows_show_the_picture_as_large_as_four_fit_the_work_area(self):
        """With the room that the frames, the slider and the readout line
        really take: 1:1 where that fits, and otherwise the least reduction
        that does, whichever side limits it."""
        for picture in ((640, 400), (640, 480), (4000, 3000), (900, 2400), (3200, 240)):
            with self.subTest(picture):
                folder = picture_folder(photo_like_picture(*picture))
                windows, frames = self.open_windows(folder)
                self.check_grid(frames)
                source = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
                shown, at = self.shown_whole(self.x.capture(windows[SOURCE_TITLE]), source)
                self.assertEqual(at, (0, 0), "the picture's window does not show it whole")
                beside = (max(frame[2] for frame in frames.values()) - shown[0],
                          max(frame[3] for frame in frames.values()) - shown[1])
                _, _, work_width, work_height = self.work_area()
                room = (work_width // 2 - beside[0], work_height // 2 - beside[1])
                self.assertLessEqual(shown[0], room[0], "too wide for two columns")
                self.assertLessEqual(shown[1], room[1], "too tall for two rows")
                if picture[0] <= room[0] and picture[1] <= room[1]:
                    self.assertEqual(shown, picture, f"1:1 fits {room}")
                else:  # one more pixel of width would not fit
                    wider = shown[0] + 1
                    self.assertTrue(wider > room[0] or picture[1] * wider / picture[0] > room[1],
                                    f"{shown} is reduced more than {room} needs")
            stop(self.process)
            self.assertTrue(wait_until(lambda: not any(self.x.window_named(title)
                                                       for title in TITLES)),
                            "the windows stayed after the program ended")


@unittest.skipUnless(have("icewm"), "needs icewm")
class IceWM(Layout):
    """icewm, whose frames are wider and taller than openbox's, with a task
    bar below the work area."""

    manager_command = ("icewm",)


class ScaledDesktop(Layout):
    """HiDPI desktops: Qt sizes and draws the windows in its scaled pixels,
    with a least size and sliders of their own at the scale, so only where
    the frames go is checked, to the device pixel."""

    scale_factor = 1  # QT_SCALE_FACTOR

    def environment(self):
        return self.x.env(QT_SCALE_FACTOR=str(self.scale_factor))

    def test_the_bundled_picture_opens_in_a_grid_of_compact_windows(self):
        self.skipTest("Qt sizes the windows in its scaled pixels: the frames_touch "
                      "tests check where they go")

    def test_a_picture_larger_than_the_screen_is_shown_whole_and_scaled(self):
        self.skipTest("Qt paints the pictures over several device pixels each: the "
                      "frames_touch tests check where the windows go")

    def test_the_windows_show_the_picture_as_large_as_four_fit_the_work_area(self):
        self.skipTest("Qt paints the pictures over several device pixels each: the "
                      "frames_touch tests check where the windows go")

    def test_the_frames_touch_in_the_grid_for_the_bundled_picture(self):
        self.check_grid(self.open_windows(EXAMPLES)[1])

    def test_the_frames_touch_in_the_grid_for_a_photograph(self):
        self.check_grid(self.open_windows(picture_folder(photo_like_picture(4000, 3000)))[1])


class DevicePixelRatio1_5(ScaledDesktop):
    scale_factor = 1.5


class DevicePixelRatio2(ScaledDesktop):
    scale_factor = 2


class DevicePixelRatio4(ScaledDesktop):
    """QT_SCALE_FACTOR 2 on a desktop of 192 dpi."""
    scale_factor = 2
    screen_dpi = 192
