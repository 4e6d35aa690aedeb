"""Zooming and panning the four windows with the mouse, under a window manager
on a 1920x1080 screen: every window shows the same region of its own view,
pixel for pixel what the test's own reduction of cv2's views gives."""

import math
import os
import subprocess
import time
import unittest

import cv2
import numpy as np

from harness import (CANNY_TITLE, EXAMPLES, LARGEST_ZOOM, SCHARR_TITLE, SOBEL_TITLE, SOURCE_TITLE,
                     TITLES, WHOLE_SCALES, ZOOM_PER_STEP, UnderX, WindowManager, XServer,
                     canny_edges, canny_steps, canny_view, found_at, have, panned,
                     photo_like_picture, picture_folder, read_text, scharr_reasons, scharr_view,
                     shown_picture_sizes, shown_region, sobel_reasons, sobel_view, wait_until,
                     whole_picture, zoomed)

SCREEN = (1920, 1080)
READOUT_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyzBGR:,. "  # what a readout may hold
DOUBLE_CLICK_PAUSE = 0.8  # longer than a double click takes, on either system


def short_number(value):
    """A zoom's number as its label gives it: one decimal, more where a
    number that is not whole would read as whole, no trailing zeros."""
    for decimals in range(1, 7):
        text = f"{value:.{decimals}f}".rstrip("0").removesuffix(".")
        if "." in text or value == round(value):
            return text
    return text


class FourWindows(UnderX):
    """The program on a photograph far larger than a quarter of the screen,
    under a window manager, with where each window shows its picture and
    the region that the test's own mouse moves give."""

    canny_level = 1
    sobel_level = 1
    screen = SCREEN
    manager_command = ("openbox",)
    # Seconds from the windows' opening until they show their views: a
    # start-up beside other tests on two cores may take a minute.
    start_timeout = 120

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(*cls.screen)
        cls.manager = WindowManager(cls.x, cls.manager_command)
        cls.folder = cls.picture_folder()
        cls.source = cv2.imread(os.path.join(cls.folder, "1.jpg"), cv2.IMREAD_COLOR)
        cls.picture = cls.source.shape[1::-1]
        cls.views = {SOURCE_TITLE: cls.source, CANNY_TITLE: canny_view(cls.source, 1),
                     SOBEL_TITLE: sobel_view(cls.source, 1), SCHARR_TITLE: scharr_view(cls.source)}
        cls.derived = {}

    @staticmethod
    def picture_folder():
        return picture_folder(photo_like_picture(4000, 3000))

    @classmethod
    def tearDownClass(cls):
        cls.manager.close()
        cls.x.close()

    def setUp(self):
        """Starts the program and finds where each window shows its picture."""
        self.shown = {}
        self.x.pointer_away()
        process = subprocess.Popen(self.command, cwd=self.folder, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.communicate)
        self.addCleanup(process.kill)
        self.process = process
        self.windows = self.x.wait_for_windows(TITLES, timeout=60,
                                               pid=self.window_owner(process))
        deadline = time.monotonic() + self.start_timeout
        while True:
            captures = {title: self.x.capture(window) for title, window in self.windows.items()}
            self.offsets = {}
            source = captures[SOURCE_TITLE]
            sizes = [] if source is None else \
                shown_picture_sizes(source.shape[1::-1], self.picture) + \
                self.picture_areas(source.shape[1::-1])
            for self.size in sizes:
                self.start = whole_picture(self.picture, self.size)
                self.offsets = {SOURCE_TITLE: found_at(source,
                                                       self.expected(SOURCE_TITLE, self.start))}
                if self.offsets[SOURCE_TITLE] is None:
                    continue
                self.offsets.update({title: found_at(captures[title],
                                                     self.expected(title, self.start))
                                     for title in TITLES})
                if all(self.offsets.values()):
                    break
            if self.offsets and all(self.offsets.values()):
                break
            self.assertLess(time.monotonic(), deadline, "the windows never showed their views: " +
                            ", ".join(f"{title} {self.offsets.get(title)} in " +
                                      str(None if captures[title] is None
                                          else captures[title].shape[1::-1])
                                      for title in TITLES))
            if any(capture is None for capture in captures.values()):
                # wine may make a window anew while it opens
                self.windows = self.x.wait_for_windows(TITLES, timeout=60,
                                                       pid=self.window_owner(process))
            time.sleep(0.5)
        self.region = self.start
        time.sleep(DOUBLE_CLICK_PAUSE)

    @staticmethod
    def picture_areas(window):
        """Sizes beside the picture's own that a window of size `window` may
        show the whole picture fitted to."""
        return []

    def expected(self, title, region, size=None):
        """What the window shows of its view at `region`, at its size or `size`."""
        view = self.views[title]
        key = (title, region, size or self.size)
        # Each entry keeps its view: an id alone could be a freed view's,
        # reused by the next one.
        kept_view, shown = self.shown.get(key, (None, None))
        if kept_view is not view:
            if len(self.shown) >= 8:  # a region or two of four windows is enough
                self.shown.clear()
            shown = shown_region(view, region, size or self.size, edges=title == CANNY_TITLE)
            self.shown[key] = (view, shown)
        return shown

    def expect_windows(self, region, timeout=15, sizes=None):
        """Every open window shows `region` of its view, pixel for pixel,
        soon, once the pointer has left the windows and taken its marks
        along; at its size in `sizes` where one is given, which it then
        fills."""
        self.x.pointer_away()
        deadline = time.monotonic() + timeout
        while True:
            wrong = []
            for title, window in self.windows.items():
                x, y = self.offsets[title]
                w, h = (sizes or {}).get(title, self.size)
                capture = self.x.capture(window)
                if capture is None or capture.shape[0] < y + h or capture.shape[1] < x + w or \
                        (capture[y:y + h, x:x + w] !=
                         self.expected(title, region, (w, h))).any():
                    wrong.append(title)
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertEqual(wrong, [], f"windows not showing {region}")

    def pointer_at(self, title, at):
        x, y = self.offsets[title]
        return ["mousemove", "--window", self.windows[title], str(x + at[0]), str(y + at[1])]

    def wheel(self, title, at, steps):
        button = "4" if steps > 0 else "5"
        self.x.tool("xdotool", *self.pointer_at(title, at), "sleep", "0.2",
                    "click", "--repeat", str(abs(steps)), "--delay", "80", button)
        self.region = zoomed(self.region, self.picture, self.size, at, steps)

    def drag(self, title, at, by):
        end = (at[0] + by[0], at[1] + by[1])
        middle = (at[0] + by[0] // 2, at[1] + by[1] // 2)
        self.x.tool("xdotool", *self.pointer_at(title, at), "sleep", "0.2", "mousedown", "1",
                    *self.pointer_at(title, middle), "sleep", "0.2",
                    *self.pointer_at(title, end), "sleep", "0.2", "mouseup", "1")
        self.region = panned(self.region, self.picture, self.size, by)
        time.sleep(DOUBLE_CLICK_PAUSE)

    def double_click(self, title, at):
        self.x.tool("xdotool", *self.pointer_at(title, at), "sleep", "0.2",
                    "click", "--repeat", "2", "--delay", "60", "1")
        self.region = self.start
        time.sleep(DOUBLE_CLICK_PAUSE)

    # ---- The pointer: one picture pixel marked in every window and read in
    # ---- each, computed here from the mapping and cv2's views.

    def hover(self, title, at):
        self.x.tool("xdotool", *self.pointer_at(title, at))

    def pixel_under(self, at):
        (ox, oy), scale = self.region
        return (math.floor(ox + (at[0] + 0.5) / scale), math.floor(oy + (at[1] + 0.5) / scale))

    def shown_pixels(self, pixel):
        """(left, top, right, bottom) of the window pixels that show `pixel`."""
        (ox, oy), scale = self.region
        spans = []
        for o, i, length in ((ox, pixel[0], self.size[0]), (oy, pixel[1], self.size[1])):
            if scale >= 1:
                showing = [u for u in range(-40, length + 40)
                           if math.floor(o + (u + 0.5) / scale) == i]
                spans.append((showing[0], showing[-1] + 1))
            else:
                u = math.floor((i + 0.5 - o) * scale)
                spans.append((u, u + 1))
        return spans[0][0], spans[1][0], spans[0][1], spans[1][1]

    def from_source(self, function, *levels):
        """function(source, *levels), kept for the class's picture; the last
        levels only, as each result is the size of a few pictures."""
        kept_levels, result = self.derived.get(function, (None, None))
        if kept_levels != levels:
            result = function(self.source, *levels)
            self.derived[function] = (levels, result)
        return result

    def reasons(self, title):
        """What the window's readout says its value at (x, y) is made of, at
        the levels the test has set: a function of (x, y), or None."""
        if title == CANNY_TITLE:
            return self.from_source(canny_steps, self.canny_level)["verdict"]
        if title == SOBEL_TITLE:
            return self.from_source(sobel_reasons, self.sobel_level)
        return self.from_source(scharr_reasons) if title == SCHARR_TITLE else None

    def expected_readout(self, title, pixel):
        """What the window reads at `pixel`, in the region shown."""
        (ox, oy), scale = self.region
        i, j = pixel
        edges = self.from_source(canny_edges, self.canny_level) \
            if title == CANNY_TITLE else None

        def bgr(value):
            return "B {} G {} R {}".format(*(int(c) for c in value))

        if scale >= 1:
            value = bgr(self.views[title][j, i])
            if edges is not None:
                value = "edge " + value if edges[j, i] else "no edge"
            if self.reasons(title):
                value += "; " + self.reasons(title)(i, j)
            zoom = short_number(scale) + ":1"
        else:
            left, top, _, _ = self.shown_pixels(pixel)
            columns = [c for c in range(self.picture[0])
                       if math.floor((c + 0.5 - ox) * scale) == left]
            rows = [r for r in range(self.picture[1]) if math.floor((r + 0.5 - oy) * scale) == top]
            covered = len(columns) * len(rows)
            mean = bgr(self.expected(title, self.region)[top, left])
            value = f"mean of {covered}: {mean}"
            if edges is not None:
                count = int(np.count_nonzero(
                    edges[rows[0]:rows[-1] + 1, columns[0]:columns[-1] + 1]))
                value = f"no edge in {covered}" if count == 0 else \
                    f"{count} edge{'s' if count > 1 else ''} of {covered}, mean {mean}"
            zoom = "1:" + short_number(1 / scale)
        return f"{value}  at {i}, {j}  {zoom}"

    def expected_caption(self, title, pixel):
        return f"{title}  {self.expected_readout(title, pixel)}"


class WholeSession:
    """For a FourWindows whose `move_slider(title, key)` moves a slider by a
    key: both sliders to both ends, a zoom and a pan, each window checked
    after each step."""

    def both_sliders_zoom_and_pan(self):
        for title, key, level in ((CANNY_TITLE, "End", 120), (CANNY_TITLE, "Home", 0),
                                  (SOBEL_TITLE, "End", 3), (SOBEL_TITLE, "Home", 0)):
            with self.subTest(title=title, level=level):
                self.move_slider(title, key)
                view = canny_view(self.source, level) if title == CANNY_TITLE else \
                    sobel_view(self.source, level)
                self.views = dict(self.views, **{title: view})
                self.expect_windows(self.region)
        middle = (self.size[0] // 2, self.size[1] // 2)
        self.wheel(SCHARR_TITLE, middle, 4)
        self.expect_windows(self.region)
        self.drag(SOURCE_TITLE, middle, (-60, -40))
        self.expect_windows(self.region)


@unittest.skipUnless(have("Xvfb", "xdotool", "openbox"),
                     "needs Xvfb, xdotool and openbox")
class Zoom(FourWindows, unittest.TestCase):
    def test_wheel_drag_and_double_click_move_all_four_windows_alike(self):
        self.expect_windows(self.start)
        at = (int(self.size[0] * 0.37), int(self.size[1] * 0.61))
        for steps in (3, 9):
            with self.subTest(f"{steps} wheel steps in"):
                before = self.region
                self.wheel(SOBEL_TITLE, at, steps)
                self.expect_windows(self.region)
                # The picture point under the cursor stayed under it.
                for axis in (0, 1):
                    self.assertAlmostEqual(
                        before[0][axis] + (at[axis] + 0.5) / before[1],
                        self.region[0][axis] + (at[axis] + 0.5) / self.region[1], places=6)
        with self.subTest("a drag"):
            self.drag(SCHARR_TITLE, at, (-70, -45))
            self.expect_windows(self.region)
        with self.subTest("a wheel step out over another window"):
            self.wheel(CANNY_TITLE, (5, 7), -1)
            self.expect_windows(self.region)
        with self.subTest("a double click"):
            self.double_click(SOURCE_TITLE, at)
            self.expect_windows(self.start)

    def test_wheel_steps_in_land_on_one_to_one_then_on_whole_blocks(self):
        at = (self.size[0] // 3, self.size[1] // 2)
        scales = [self.region[1]]
        while self.region[1] < LARGEST_ZOOM:
            self.wheel(SOURCE_TITLE, at, 1)
            self.expect_windows(self.region)
            scale = self.region[1]
            scales.append(scale)
            if scale >= 2:
                with self.subTest(f"{scale:g}x{scale:g} blocks"):
                    self.assertTrue(self.shows_blocks(scale), f"not {scale:g}x{scale:g} blocks")
        if self.start[1] <= 1:
            self.assertIn(1, scales)
            self.assertEqual(scales[scales.index(1):], list(WHOLE_SCALES))
            below = scales[:scales.index(1)]
            self.assertEqual([round(b / a, 12) for a, b in zip(below, below[1:])],
                             [ZOOM_PER_STEP] * (len(below) - 1))

    def shows_blocks(self, n):
        """Whether the picture's window shows each picture pixel as an n x n
        block: the picture enlarged n times, from the region's first pixel."""
        (ox, oy), _ = self.region
        x, y = self.offsets[SOURCE_TITLE]
        w, h = self.size
        shown = self.x.capture(self.windows[SOURCE_TITLE])[y:y + h, x:x + w]
        n = int(n)
        i, j = max(int(ox) - 1, 0), max(int(oy) - 1, 0)
        part = self.source[j:j + h // n + 3, i:i + w // n + 3]
        enlarged = part.repeat(n, axis=0).repeat(n, axis=1)
        # The first block is cut where the origin falls inside its pixel; a
        # point on a block's edge may fall either side of it in rounding.
        dx, dy = (int(math.floor((o - k) * n + 0.5)) for o, k in ((ox, i), (oy, j)))
        return any(enlarged[y:y + h, x:x + w].shape == shown.shape and
                   (enlarged[y:y + h, x:x + w] == shown).all()
                   for x in (dx - 1, dx, dx + 1) for y in (dy - 1, dy, dy + 1) if x >= 0 <= y)

    def expect_marks_and_captions(self, pixel, timeout=15):
        """Every window shows its view at the region but for the mark of
        `pixel`, drawn as it should be, and its caption reads it, soon."""
        left, top, right, bottom = self.shown_pixels(pixel)
        scale = self.region[1]
        deadline = time.monotonic() + timeout
        while True:
            wrong = {}
            for title, window in self.windows.items():
                caption = self.x.caption(window)
                if caption != self.expected_caption(title, pixel):
                    wrong[title] = caption
                    continue
                x, y = self.offsets[title]
                w, h = self.size
                shown = self.x.capture(window)[y:y + h, x:x + w]
                expected = self.expected(title, self.region).copy()
                marked = np.zeros((h, w), bool)
                if scale >= 4:  # a black outline round the block, a white one round that
                    for ring, colour in ((1, 0), (2, 255)):
                        box = np.zeros((h + 80, w + 80), bool)
                        box[40 + top - ring:40 + bottom + ring,
                            40 + left - ring:40 + right + ring] = True
                        box[40 + top - ring + 1:40 + bottom + ring - 1,
                            40 + left - ring + 1:40 + right + ring - 1] = False
                        ring_pixels = box[40:40 + h, 40:40 + w]
                        expected[ring_pixels] = colour
                        marked |= ring_pixels
                else:  # four arms from 2 to 6 pixels out: white between black
                    cx, cy = left + (right - left) // 2, top + (bottom - top) // 2
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                        for step in range(2, 7):
                            for side, colour in ((-1, 0), (1, 0), (0, 255)):
                                px, py = cx + dx * step + dy * side, cy + dy * step + dx * side
                                if 0 <= px < w and 0 <= py < h:
                                    expected[py, px] = colour
                                    marked[py, px] = True
                if not marked.any() or (shown != expected).any():
                    wrong[title] = "marks"
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertEqual(wrong, {}, f"pixel {pixel} at {self.region}")

    def test_the_pointer_marks_one_pixel_in_every_window_and_each_caption_reads_it(self):
        at = (self.size[0] // 2 + 7, self.size[1] // 3 + 5)
        steps_to = {"the start": 0}
        if self.start[1] < 1:
            steps_to["1:1"] = next(n for n in range(1, 40)
                                   if zoomed(self.start, self.picture, self.size, at, n)[1] == 1)
        steps_to["8:1"] = next(n for n in range(1, 40)
                               if zoomed(self.start, self.picture, self.size, at, n)[1] == 8)
        done = 0
        for name, steps in steps_to.items():
            with self.subTest(name):
                if steps != done:
                    self.wheel(SOBEL_TITLE, at, steps - done)
                done = steps
                self.hover(SOBEL_TITLE, at)
                self.expect_marks_and_captions(self.pixel_under(at))
        with self.subTest("the pointer gone"):
            self.expect_windows(self.region)
            self.assertEqual({t: self.x.caption(w) for t, w in self.windows.items()},
                             {t: t for t in TITLES})

    def test_the_readout_comes_back_with_the_pointer_to_the_same_pixel(self):
        at = (self.size[0] // 2 + 7, self.size[1] // 3 + 5)
        self.wheel(SOBEL_TITLE, at, 2)
        for title in (SOBEL_TITLE, SOURCE_TITLE):
            with self.subTest(title):
                self.hover(title, at)
                self.expect_marks_and_captions(self.pixel_under(at))
                self.x.pointer_away()
                self.expect_windows(self.region)
                self.hover(title, at)
                self.expect_marks_and_captions(self.pixel_under(at))
        self.x.pointer_away()

    def test_the_readout_comes_back_when_a_window_is_raised_under_the_pointer(self):
        at = (self.size[0] // 2 + 7, self.size[1] // 3 + 5)
        self.hover(CANNY_TITLE, at)
        self.expect_marks_and_captions(self.pixel_under(at))
        window = self.windows[CANNY_TITLE]
        self.x.tool("xdotool", "windowminimize", "--sync", window)
        # The pointer has left with the window: the others read their titles.
        others = [title for title in TITLES if title != CANNY_TITLE]
        self.assertTrue(wait_until(lambda: all(self.x.caption(self.windows[title]) == title
                                               for title in others), 15),
                        "the readout stayed after the window went")
        self.x.tool("xdotool", "windowactivate", "--sync", window)
        self.expect_marks_and_captions(self.pixel_under(at))
        self.x.pointer_away()

    def test_a_slider_move_while_the_pointer_is_over_a_window_updates_its_caption(self):
        at = (self.size[0] // 2, self.size[1] // 2)
        self.wheel(SOURCE_TITLE, at, 3)
        self.give_slider_the_keyboard(SOBEL_TITLE)
        self.press_keys(SOBEL_TITLE, "Home")
        self.hover(SOURCE_TITLE, at)
        for key, level in (("Home", 0), ("End", 3)):
            with self.subTest(key):
                self.press_keys(SOBEL_TITLE, key)
                self.views = dict(self.views, **{SOBEL_TITLE: sobel_view(self.source, level)})
                self.sobel_level = level
                self.expect_marks_and_captions(self.pixel_under(at))

    def test_slider_moves_while_zoomed_in_redraw_at_the_region(self):
        """Each move redraws its window at the region; the views that the
        Sobel and Canny renders overwrote are still what a zoom draws."""
        at = (self.size[0] // 2, self.size[1] // 3)
        self.wheel(SOURCE_TITLE, at, 12)
        self.expect_windows(self.region)
        for title, view in ((SOBEL_TITLE, sobel_view(self.source, 3)),
                            (CANNY_TITLE, canny_view(self.source, 120))):
            with self.subTest(f"the {title} slider"):
                self.move_slider(title, "End")
                self.views = dict(self.views, **{title: view})
                if title == CANNY_TITLE:
                    self.canny_level = 120
                else:
                    self.sobel_level = 3
                self.expect_windows(self.region)
        with self.subTest("a wheel step after both"):
            self.wheel(SCHARR_TITLE, at, -2)
            self.expect_windows(self.region)

    def test_zoom_and_pan_stop_at_the_largest_zoom_the_corner_and_the_whole_picture(self):
        corner = (self.size[0] - 1, self.size[1] - 1)
        with self.subTest("zoomed in fully at the far corner"):
            self.wheel(SOBEL_TITLE, corner, 40)
            self.assertEqual(self.region[1], max(LARGEST_ZOOM, self.start[1]))
            self.expect_windows(self.region)
        with self.subTest("dragged past the corner"):
            self.drag(SOBEL_TITLE, corner, (-corner[0], -corner[1]))
            origin, scale = self.region
            self.assertAlmostEqual(origin[0] + self.size[0] / scale, self.picture[0])
            self.assertAlmostEqual(origin[1] + self.size[1] / scale, self.picture[1])
            self.expect_windows(self.region)
        with self.subTest("zoomed out past the whole picture"):
            self.wheel(SOBEL_TITLE, (0, 0), -60)
            self.assertEqual(self.region[1], self.start[1])
            self.expect_windows(self.start)
        with self.subTest("the whole picture does not pan"):
            self.drag(SOBEL_TITLE, (10, 10), (40, 30))
            self.expect_windows(self.start)


    def test_keys_neither_zoom_pan_nor_open_anything(self):
        """Keys that zoom, pan or save in other image viewers, and in the
        window library's windows with a toolbar, do nothing here."""
        def shown():
            return {self.x.tool("xdotool", "getwindowname", window)
                    for window in self.x.tool("xdotool", "search", "--onlyvisible", "--name",
                                              "").split()}
        before = shown()
        self.wheel(SOBEL_TITLE, (self.size[0] // 2, self.size[1] // 2), 4)
        # In the windows without a slider: a Win32 slider with the keyboard
        # moves on arrow keys, as Windows' sliders do.
        for title in (SOURCE_TITLE, SCHARR_TITLE):
            self.focus(self.windows[title])
            self.x.tool("xdotool", "key", "--delay", "150", "ctrl+plus", "ctrl+minus",
                        "ctrl+Up", "ctrl+Left", "ctrl+z", "ctrl+p", "ctrl+s", "ctrl+o")
        time.sleep(1)
        self.expect_windows(self.region)
        self.assertEqual(shown() - before, set(), "windows the keys opened")


class BundledPicture(Zoom):
    """The bundled 600x400 picture, which the windows start showing 1:1."""

    @staticmethod
    def picture_folder():
        return EXAMPLES


@unittest.skipUnless(have("Xvfb", "xdotool", "openbox"),
                     "needs Xvfb, xdotool and openbox")
class Reasons(FourWindows, unittest.TestCase):
    """What each view's value at a point is made of, at 1:1 on a small
    fixture with edges of every strength: the Canny window's verdict at a
    point of each kind, and the gradient windows' derivatives at the border,
    as the test's own steps of the operators give them."""

    CANNY_LEVELS = (0, 20, 120)

    @staticmethod
    def picture_folder():
        # Shown 1:1 in the page too, whose least canvas is 160 pixels a side.
        return picture_folder(photo_like_picture(200, 160))

    def border(self):
        """Points on and next to the picture's border, and one inside."""
        w, h = self.picture
        return ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1), (1, 1), (w - 2, 2), (2, h - 3),
                (w // 2, 0), (0, h // 2), (3, 3), (w // 2, h // 2))

    def set_level(self, title, level):
        """Moves the window's slider to `level`: Home, then Right keys."""
        self.move_slider(title, "Home")
        if level:
            self.press_keys(title, *["Right"] * level, delay=10)

    def use_level(self, title, level):
        self.set_level(title, level)
        if title == CANNY_TITLE:
            self.canny_level = level
            self.views = dict(self.views, **{title: canny_view(self.source, level)})
        else:
            self.sobel_level = level
            self.views = dict(self.views, **{title: sobel_view(self.source, level)})

    def expect_readout(self, title, pixel):
        """Points at `pixel` and waits until the window's caption reads it."""
        at = next((u, v) for u in range(self.size[0]) for v in range(self.size[1])
                  if self.pixel_under((u, v)) == pixel)
        self.hover(title, at)
        expected = self.expected_caption(title, pixel)
        self.assertTrue(wait_until(lambda: self.x.caption(self.windows[title]) == expected, 15),
                        f"{self.x.caption(self.windows[title])!r} is not {expected!r}")

    def test_the_canny_readout_gives_the_detectors_verdict_at_a_point_of_each_kind(self):
        self.assertEqual(self.region[1], 1)
        for level in self.CANNY_LEVELS:
            steps = canny_steps(self.source, level)
            table = {}
            for y in range(self.picture[1]):
                for x in range(self.picture[0]):
                    kind = steps["verdict"](x, y).partition(": ")[2]
                    if kind.startswith("suppressed"):
                        kind = f"suppressed at {steps['sector'][y, x]}°"
                    table.setdefault(kind, (x, y))
            kinds = {"strong", "below low"} | \
                {f"suppressed at {angle}°" for angle in (0, 45, 90, 135)}
            if level:
                kinds |= {"weak, joins a strong edge", "weak, joins none"}
            self.assertEqual(set(table), kinds, f"the fixture at level {level}")
            self.use_level(CANNY_TITLE, level)
            for kind, pixel in table.items():
                with self.subTest(level=level, kind=kind, pixel=pixel):
                    self.expect_readout(CANNY_TITLE, pixel)
        self.x.pointer_away()

    def test_the_gradient_readouts_give_the_signed_derivatives_at_the_border(self):
        for pixel in self.border():
            with self.subTest("Scharr", pixel=pixel):
                self.expect_readout(SCHARR_TITLE, pixel)
        for level in range(4):
            self.use_level(SOBEL_TITLE, level)
            for pixel in self.border():
                with self.subTest(aperture=2 * level + 1, pixel=pixel):
                    self.expect_readout(SOBEL_TITLE, pixel)
        self.x.pointer_away()


if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(have("Xvfb", "xdotool", "openbox", "tesseract"),
                     "needs Xvfb, xdotool, openbox and tesseract-ocr")
class ReadoutLine(FourWindows, unittest.TestCase):
    """The readout where a user reads it, on a laptop's screen: each window's
    line below its picture, in a screenshot of the window read back by OCR,
    under openbox, which cuts a long title in its middle, where the value
    would be."""

    screen = (1366, 768)

    def read_lines(self, wanted):
        """What each window's readout line may read, by OCR of its pixels,
        each window's readings stopping at the first for which
        `wanted[title]` holds."""
        captures = {title: self.x.capture(window) for title, window in self.windows.items()}
        # The picture's window holds its picture and the line alone.
        line_height = captures[SOURCE_TITLE].shape[0] - self.offsets[SOURCE_TITLE][1] - \
            self.size[1]
        self.assertGreaterEqual(line_height, 10, "no readout line below the picture")
        lines = {}
        for title, capture in captures.items():
            x, y = self.offsets[title]
            lines[title] = read_text(capture[y + self.size[1]:y + self.size[1] + line_height,
                                             x:x + self.size[0]], READOUT_ALPHABET,
                                     wanted[title])
        return lines

    @staticmethod
    def folded(text):
        """`text` as OCR can tell it: the same in every font it is read in."""
        return text

    def readable_start(self, title, pixel):
        """What the window's readout line must start with: the whole readout,
        or where it gives reasons, its value and their first word, which a
        narrow window still holds; OCR reads the semicolon as a colon."""
        readout = self.expected_readout(title, pixel)
        value, _, reasons = readout.partition("; ")
        if reasons:
            readout = value + ":" + reasons.split()[0].rstrip(",")
        return self.folded("".join(readout.split()))

    def test_each_window_reads_its_value_below_its_picture(self):
        at = (self.size[0] // 3 + 5, self.size[1] // 2 + 3)
        eight_to_one = next(n for n in range(1, 40)
                            if zoomed(self.start, self.picture, self.size, at, n)[1] == 8)
        for name, steps in (("the whole picture", 0), ("8:1", eight_to_one)):
            with self.subTest(name):
                if steps:
                    self.wheel(SOURCE_TITLE, at, steps)
                self.hover(SOURCE_TITLE, at)
                pixel = self.pixel_under(at)
                expected = {title: self.readable_start(title, pixel) for title in TITLES}
                lines = {}
                wanted = {title: lambda line, start=expected[title]:
                          self.folded(line).startswith(start) for title in TITLES}

                def read_as_expected():
                    lines.update(self.read_lines(wanted))
                    return all(any(map(wanted[title], lines[title])) for title in TITLES)

                self.assertTrue(wait_until(read_as_expected, timeout=20),
                                f"pixel {pixel} at {self.region}: read {lines}, "
                                f"expected {expected}")


@unittest.skipUnless(have("icewm"), "needs icewm")
class ReadoutLineUnderIceWM(ReadoutLine):
    """icewm frames windows otherwise and cuts a long title at its end."""

    manager_command = ("icewm",)
