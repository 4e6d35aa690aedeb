"""The web build in headless Chromium: the desktop's zoom tests through the
same classes, on the page's canvases, in both builds (the single-threaded
one where the page is not cross-origin isolated, the threaded one where it
is); and what is the page's own: its console, its keys and q button, the
sliders at several levels, its languages, and a picture chosen, damaged,
as large as the page's memory holds, or larger."""

import os
import re
import time
import unittest

import cv2
import numpy as np
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import zoom_test
from browser import AXE, PAGE, Page
from harness import (BANNER, CANNY_TITLE, EXAMPLES, GIB, LOAD_FAILURE, RUN_BYTES_PER_PIXEL,
                     SCHARR_TITLE, SOBEL_TITLE, SOURCE_TITLE, TITLES, canny_view, have,
                     kept_in_picture, panned, photo_like_picture, picture_folder, scharr_view,
                     shown_region, sobel_view, wait_until, whole_picture, zoomed)

# WebAssembly's 32-bit memory, as the build lets it grow, less the 160 MiB
# that the page keeps beside a run.
MEMORY_LIMIT = 4 * GIB - 160 * 1024 ** 2


class OnThePage:
    """How a test class of the desktop's runs the program in the page instead
    of on an X server: `self.x` is the browser (browser.Page), a window is a
    canvas, which shows its picture at its top left."""

    isolated = False
    open_timeout = 60  # seconds until the program first waits for input

    @classmethod
    def setUpClass(cls):
        cls.x = Page(cls.isolated)
        cls.build = "edgescope-threads" if cls.isolated else "edgescope-single"
        folder = cls.picture_folder()
        cls.chosen = None if folder == EXAMPLES else os.path.join(folder, "1.jpg")
        cls.source = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
        cls.picture = cls.source.shape[1::-1]
        cls.views = {SOURCE_TITLE: cls.source, CANNY_TITLE: canny_view(cls.source, 1),
                     SOBEL_TITLE: sobel_view(cls.source, 1), SCHARR_TITLE: scharr_view(cls.source)}
        cls.derived = {}

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def setUp(self):
        self.shown = {}
        self.views = dict(type(self).views)
        self.canny_level = 1
        self.sobel_level = 1
        state = self.x.open(self.chosen, self.open_timeout)
        self.assertEqual((state["build"], state["status"]), (self.build, "running"))
        self.windows = self.x.windows()
        self.assertEqual(tuple(self.windows), TITLES)
        self.size = self.x.capture(self.windows[SOURCE_TITLE]).shape[1::-1]
        self.start = whole_picture(self.picture, self.size)
        self.offsets = {title: (0, 0) for title in TITLES}
        self.region = self.start
        self.expect_windows(self.start, self.open_timeout)

    def wheel(self, title, at, steps):
        self.x.wheel(self.windows[title], at, steps)
        self.region = zoomed(self.region, self.picture, self.size, at, steps)

    def drag(self, title, at, by):
        self.x.drag(self.windows[title], at, by)
        self.region = panned(self.region, self.picture, self.size, by)

    def double_click(self, title, at):
        self.x.double_click(self.windows[title], at)
        self.region = self.start

    def hover(self, title, at):
        self.x.hover(self.windows[title], at)

    def move_slider(self, title, key):
        slider = self.x.slider(self.windows[title])
        slider.click()
        slider.send_keys(Keys.END if key == "End" else Keys.HOME)

    def set_level(self, title, level):
        slider = self.x.slider(self.windows[title])
        slider.click()
        slider.send_keys(Keys.HOME + Keys.ARROW_RIGHT * level)

    def keys_handled(self, *keys):
        """Types `keys` and waits until the program has taken them and waits again."""
        self.x.keys(*keys)
        self.assertTrue(wait_until(lambda: (s := self.x.state())["waiting"] or
                                   s["status"] != "running", 20, 0.05))


class ZoomOnThePage(OnThePage):
    """The desktop's zoom tests, but for the two that use the X tools."""

    def test_a_slider_move_while_the_pointer_is_over_a_window_updates_its_caption(self):
        at = (self.size[0] // 2, self.size[1] // 2)
        self.wheel(SOURCE_TITLE, at, 3)
        slider = self.x.slider(self.windows[SOBEL_TITLE])
        slider.click()
        self.hover(SOURCE_TITLE, at)
        for key, level in ((Keys.HOME, 0), (Keys.END, 3)):
            with self.subTest(level=level):
                slider.send_keys(key)
                self.views = dict(self.views, **{SOBEL_TITLE: sobel_view(self.source, level)})
                self.sobel_level = level
                self.expect_marks_and_captions(self.pixel_under(at))

    def test_the_readout_comes_back_when_a_window_is_raised_under_the_pointer(self):
        self.skipTest("a canvas of the page is never minimised")

    def test_keys_neither_zoom_pan_nor_open_anything(self):
        self.wheel(SOBEL_TITLE, (self.size[0] // 2, self.size[1] // 2), 4)
        self.keys_handled("+", "-", "s", "o", "Q", " ", Keys.ARROW_UP, Keys.ARROW_LEFT,
                          Keys.PAGE_DOWN, Keys.ESCAPE, Keys.ENTER)
        self.expect_windows(self.region)
        self.assertEqual(self.x.state()["status"], "running")
        self.assertEqual(len(self.x.driver.window_handles), 1, "windows the keys opened")



def both_builds(desktop_class, picture=None, page_class=None):
    """The desktop's test class in the single-threaded and the threaded build,
    as two classes of this module, on `picture` if given; on the page as
    `page_class` has it, by default with the zoom tests' page forms."""
    made = {}
    for isolated, name in ((False, "Single"), (True, "Threads")):
        attributes = {"isolated": isolated, "__doc__": desktop_class.__doc__}
        if picture:
            attributes["picture_folder"] = staticmethod(picture)
        made[name] = unittest.skipUnless(have("chromium", "chromedriver"),
                                         "needs chromium and chromium-driver")(
            type(f"{desktop_class.__name__}{name}", (page_class or ZoomOnThePage, desktop_class),
                 attributes))
    return made["Single"], made["Threads"]


def in_both_builds(page_class):
    """The page's own test class `page_class` in the single-threaded and the
    threaded build, as two classes of this module."""
    return tuple(unittest.skipUnless(have("chromium", "chromedriver"),
                                     "needs chromium and chromium-driver")(
        type(f"{page_class.__name__}{name}", (page_class, unittest.TestCase),
             {"isolated": isolated, "__doc__": page_class.__doc__}))
        for isolated, name in ((False, "Single"), (True, "Threads")))


# The bundled picture, shown 1:1, in both builds; a 4000x3000 photograph,
# chosen through the page's file input, in the single-threaded build, and
# in the threaded one at start-up, where the views differ if they do.
BundledPictureSingle, BundledPictureThreads = both_builds(zoom_test.BundledPicture)
ZoomSingle = both_builds(zoom_test.Zoom)[0]
ReasonsSingle = both_builds(zoom_test.Reasons, page_class=OnThePage)[0]


@unittest.skipUnless(have("chromium", "chromedriver"), "needs chromium and chromium-driver")
class ReducedStartUpThreads(OnThePage, zoom_test.FourWindows, unittest.TestCase):
    """The 4000x3000 photograph in the threaded build: setUp finds every
    canvas showing its reduced view."""

    isolated = True

    def test_every_canvas_shows_its_reduced_view_and_its_title(self):
        self.assertLess(self.start[1], 1)
        self.assertEqual({title: self.x.caption(window) for title, window in
                          self.windows.items()}, {title: title for title in TITLES})


class ChecksFourWindows(OnThePage):
    """The desktop's checks of what the four windows show and read, on the page."""

    expect_windows = zoom_test.FourWindows.expect_windows
    expected = zoom_test.FourWindows.expected
    pixel_under = zoom_test.FourWindows.pixel_under
    shown_pixels = zoom_test.FourWindows.shown_pixels
    from_source = zoom_test.FourWindows.from_source
    reasons = zoom_test.FourWindows.reasons
    expected_readout = zoom_test.FourWindows.expected_readout
    expected_caption = zoom_test.FourWindows.expected_caption


class OnTheBundledPicture(ChecksFourWindows):
    @staticmethod
    def picture_folder():
        return EXAMPLES


class PageOwn(OnTheBundledPicture):
    """The bundled picture, and what only the page has."""

    def test_the_console_shows_the_banner_bright_white_on_green(self):
        self.assertEqual(self.x.console_text(), BANNER)
        colours = self.x.driver.execute_script("""
            const style = getComputedStyle(document.querySelector('#console span'));
            return [style.color, style.backgroundColor];""")
        self.assertEqual(colours, ["rgb(255, 255, 255)", "rgb(0, 128, 0)"])

    def test_only_q_ends_the_program_with_status_0(self):
        for keys in (("Q",), ("w", "x", "1"), (Keys.ESCAPE, Keys.ENTER, " ")):
            with self.subTest(keys=keys):
                self.keys_handled(*keys)
                self.assertEqual(self.x.state()["status"], "running")
        self.x.keys("q")
        state = wait_until(lambda: (s := self.x.state())["status"] == "ended" and s, 20, 0.05)
        self.assertTrue(state, "q did not end the program")
        self.assertEqual(state["exitStatus"], 0)
        self.assertIn("Ended", self.x.driver.execute_script(
            "return document.getElementById('status').textContent"))

    def accessibility_tree(self):
        """What a screen reader is told: (role, name, description, live) of
        each node that has a name or a live region."""
        def value(node, key):
            return (node.get(key) or {}).get("value", "")

        nodes = self.x.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        found = []
        for node in nodes:
            live = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}.get("live")
            if value(node, "name") or live:
                found.append((value(node, "role"), value(node, "name"),
                              value(node, "description"), live or ""))
        return found

    def test_screen_readers_get_named_images_and_sliders_a_live_status_and_the_readout(self):
        tree = self.accessibility_tree()
        for title in TITLES:
            self.assertIn(("image", title, "", ""), tree)
        for title in (CANNY_TITLE, SOBEL_TITLE):
            self.assertIn(title + " 参数值：", [name for role, name, _, _ in tree if role == "slider"])
        self.assertIn("polite", [live for role, _, _, live in tree if role == "status"])
        at = (self.size[0] // 3, self.size[1] // 2)
        self.hover(CANNY_TITLE, at)
        pixel = self.pixel_under(at)
        # As the tree tells it, with runs of spaces as one.
        readout = " ".join(self.expected_readout(CANNY_TITLE, pixel).split())
        self.assertTrue(wait_until(lambda: ("image", CANNY_TITLE, readout, "") in
                                   self.accessibility_tree(), 20),
                        f"no {readout!r} in {self.accessibility_tree()}")

    def test_every_control_shows_its_keyboard_focus(self):
        focused = {}
        body = self.x.driver.find_element(By.TAG_NAME, "body")
        body.click()
        for _ in range(8):
            ActionChains(self.x.driver).send_keys(Keys.TAB).perform()
            element = self.x.driver.execute_script("""
                const element = document.activeElement;
                const shown = element.id === 'picture' ? element.parentElement : element;
                const style = getComputedStyle(shown);
                return [element.id || element.getAttribute('aria-label'),
                        style.outlineStyle, style.outlineWidth];""")
            focused[element[0]] = element[1:]
        for control in ("picture", "quit", CANNY_TITLE + " 参数值：", SOBEL_TITLE + " 参数值："):
            self.assertIn(control, focused)
            self.assertEqual(focused[control], ["solid", "2px"], control)

    def test_the_help_tells_what_each_window_shows_and_takes_the_keys_while_open(self):
        driver = self.x.driver
        driver.find_element(By.ID, "help-button").click()
        help_panel = driver.find_element(By.ID, "help")
        self.assertTrue(wait_until(help_panel.is_displayed, 10), "no help")
        terms = [term.text for term in help_panel.find_elements(By.TAG_NAME, "dt")]
        self.assertEqual(terms[:4], list(TITLES))
        self.assertIn("three times", help_panel.text)  # the high threshold
        self.assertIn("apertures 1, 3, 5 and 7", help_panel.text)
        self.x.keys("q")
        self.assertFalse(wait_until(lambda: self.x.state()["status"] != "running", 2),
                         "q ended the program behind the help")
        self.x.keys(Keys.ESCAPE)
        self.assertTrue(wait_until(lambda: not help_panel.is_displayed(), 10), "the help stayed")
        self.x.keys("q")
        self.assertTrue(wait_until(lambda: self.x.state()["status"] == "ended", 20))

    def test_the_on_screen_q_key_ends_the_program_as_q_does(self):
        button = self.x.driver.find_element(By.ID, "quit")
        self.assertEqual(button.text, "Quit (q)")
        button.click()
        state = wait_until(lambda: (s := self.x.state())["status"] == "ended" and s, 20, 0.05)
        self.assertTrue(state, "the q button did not end the program")
        self.assertEqual(state["exitStatus"], 0)
        self.assertFalse(button.is_enabled())

    def test_after_q_the_views_stay_unmarked_and_start_again_runs_the_program_anew(self):
        at = (self.size[0] // 3, self.size[1] // 2)
        self.hover(CANNY_TITLE, at)
        self.assertTrue(wait_until(lambda: self.x.caption(self.windows[CANNY_TITLE]) !=
                                   CANNY_TITLE, 20), "no readout")
        self.x.keys("q")  # with the pointer still on the Canny view
        self.assertTrue(wait_until(lambda: self.x.state()["status"] == "ended", 20))
        self.assertEqual({title: self.x.caption(window) for title, window in
                          self.windows.items()}, {title: title for title in TITLES})
        self.expect_windows(self.region)  # marks would be there still: the program has ended
        again = self.x.driver.find_element(By.ID, "again")
        self.assertEqual(again.text, "Start again")
        again.click()
        state = self.x.wait_for_program()
        self.assertEqual((state["status"], state["exitStatus"]), ("running", None))
        self.assertFalse(again.is_displayed())
        self.assertEqual(self.x.console_text(), BANNER)
        self.assertEqual(tuple(self.x.windows()), TITLES)
        self.region = self.start
        self.expect_windows(self.start)
        self.x.keys("q")
        state = wait_until(lambda: (s := self.x.state())["status"] == "ended" and s, 20)
        self.assertEqual(state["exitStatus"], 0)

    def test_the_sliders_render_their_views_at_each_level(self):
        canny = self.x.slider(self.windows[CANNY_TITLE])
        sobel = self.x.slider(self.windows[SOBEL_TITLE])
        canny.click()
        canny.send_keys(Keys.HOME)
        sobel.click()
        sobel.send_keys(Keys.HOME)
        done = {CANNY_TITLE: 0, SOBEL_TITLE: 0}
        self.views = dict(self.views, **{SOBEL_TITLE: sobel_view(self.source, 0)})
        for title, slider, level in ((CANNY_TITLE, canny, 0), (SOBEL_TITLE, sobel, 0),
                                     (CANNY_TITLE, canny, 7), (CANNY_TITLE, canny, 60),
                                     (SOBEL_TITLE, sobel, 2), (CANNY_TITLE, canny, 120),
                                     (SOBEL_TITLE, sobel, 3)):
            with self.subTest(title=title, level=level):
                slider.send_keys(Keys.ARROW_RIGHT * (level - done[title]))
                done[title] = level
                view = canny_view(self.source, level) if title == CANNY_TITLE else \
                    sobel_view(self.source, level)
                self.views = dict(self.views, **{title: view})
                self.expect_windows(self.start)
                # The level, then what it sets, where the slider shows it.
                said = f"{level}  low {level}, high {3 * level}" if title == CANNY_TITLE else \
                    f"{level}  aperture {2 * level + 1}"
                value = slider.find_element(By.XPATH, "preceding-sibling::output")
                self.assertEqual((value.text.replace("\n", " "), slider.get_attribute(
                    "aria-valuetext")), (" ".join(said.split()), said))


PageOwnSingle, PageOwnThreads = in_both_builds(PageOwn)


class Offline(OnTheBundledPicture):
    """After one visit the page opens and runs with the network gone: its
    server stopped, and the browser told it is offline."""

    KEPT = """const done = arguments[0];
        navigator.serviceWorker.ready
          .then(() => caches.open('edgescope-1')).then((cache) => cache.keys())
          .then((keys) => done(keys.map((key) => key.url)), () => done([]));"""

    def test_the_page_opens_and_runs_offline_after_one_visit(self):
        driver = self.x.driver
        # Every file of the page but the service worker itself, and the page's address.
        files = {self.x.address} | {self.x.address + name for name in os.listdir(PAGE)
                                    if name != "sw.js"}
        self.assertTrue(wait_until(lambda: files <= set(driver.execute_async_script(self.KEPT)),
                                   60), f"the page's files were not all kept: {files}")
        self.x.server.shutdown()
        self.x.server.server_close()
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.setUp()  # the page loaded again, the program started, its windows checked
        self.assertEqual(self.x.console_text(), BANNER)
        self.assertEqual(driver.execute_script(
            "return document.querySelector('link[rel=manifest]').href"),
            self.x.address + "manifest.webmanifest")
        self.x.keys("q")
        state = wait_until(lambda: (s := self.x.state())["status"] == "ended" and s, 20)
        self.assertEqual(state["exitStatus"], 0)


OfflineSingle, OfflineThreads = in_both_builds(Offline)


class Touch(ChecksFourWindows):
    """Fingers on the canvases, as DevTools gives a phone's touch screen:
    through the display's own zoom and pan, each view checked against cv2's
    at the region that the test's own mapping gives."""

    @staticmethod
    def picture_folder():
        return picture_folder(photo_like_picture(1200, 900))

    def setUp(self):
        self.x.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                      {"enabled": True, "maxTouchPoints": 5})
        super().setUp()

    def touch(self, title, kind, *points):
        """A touch event of `kind` with fingers at `points`, canvas pixels of
        the window `title`."""
        left, top = self.x.driver.execute_script(
            "const box = document.querySelectorAll('canvas')[arguments[0]]"
            ".getBoundingClientRect(); return [box.left, box.top]", self.windows[title])
        self.x.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": left + x, "y": top + y, "id": finger}
                                          for finger, (x, y) in enumerate(points)]})

    def middle(self):
        return (self.size[0] // 2, self.size[1] // 2)

    def test_one_finger_pans_and_a_cancelled_touch_ends_the_drag(self):
        x, y = self.middle()
        self.touch(SOBEL_TITLE, "touchStart", (x, y))
        for step in range(1, 5):
            self.touch(SOBEL_TITLE, "touchMove", (x - 15 * step, y - 10 * step))
        self.touch(SOBEL_TITLE, "touchEnd")
        self.region = panned(self.region, self.picture, self.size, (-60, -40))
        self.expect_windows(self.region)
        self.touch(SOBEL_TITLE, "touchStart", (x, y))
        for step in range(1, 4):
            self.touch(SOBEL_TITLE, "touchMove", (x + 10 * step, y))
        self.touch(SOBEL_TITLE, "touchCancel")
        self.region = panned(self.region, self.picture, self.size, (30, 0))
        self.expect_windows(self.region)
        self.x.hover(self.windows[SOBEL_TITLE], (x - 100, y - 50))  # no drag goes on
        self.expect_windows(self.region)

    def test_a_pinch_zooms_about_the_fingers_midpoint_and_the_page_stays_unzoomed(self):
        x, y = self.middle()
        for steps, (start, end) in ((2, (30, 30 * 1.25 ** 2 + 2)), (-1, (60, 60 / 1.25 - 2))):
            with self.subTest(steps=steps):
                self.touch(CANNY_TITLE, "touchStart", (x - start, y), (x + start, y))
                for fraction in (0.25, 0.5, 0.75, 1):
                    half = round(start + (end - start) * fraction)
                    self.touch(CANNY_TITLE, "touchMove", (x - half, y), (x + half, y))
                self.touch(CANNY_TITLE, "touchEnd")
                self.region = zoomed(self.region, self.picture, self.size, (x, y), steps)
                self.expect_windows(self.region)
        self.assertEqual(self.x.driver.execute_script("return visualViewport.scale"), 1)

    def test_a_double_tap_shows_the_whole_picture_and_a_held_finger_the_readout(self):
        x, y = self.middle()
        self.x.wheel(self.windows[SCHARR_TITLE], (x, y), 3)
        self.region = zoomed(self.region, self.picture, self.size, (x, y), 3)
        self.expect_windows(self.region)
        for _ in range(2):
            self.touch(SCHARR_TITLE, "touchStart", (x + 40, y + 20))
            self.touch(SCHARR_TITLE, "touchEnd")
        self.region = self.start
        self.expect_windows(self.region)
        at = (x - 70, y + 30)
        self.touch(SOURCE_TITLE, "touchStart", at)
        pixel = self.pixel_under(at)
        expected = {title: self.expected_caption(title, pixel) for title in TITLES}
        self.assertTrue(wait_until(lambda: {title: self.x.caption(window) for title, window in
                                            self.windows.items()} == expected, 20),
                        f"the held finger did not read {expected}")
        self.touch(SOURCE_TITLE, "touchEnd")
        self.assertTrue(wait_until(lambda: {title: self.x.caption(window) for title, window in
                                            self.windows.items()} ==
                                   {title: title for title in TITLES}, 20))


TouchSingle, TouchThreads = in_both_builds(Touch)


class Layouts(unittest.TestCase):
    """The page on a laptop, a tablet and a phone, as DevTools emulates
    their screens: nothing wider than the screen, the four windows on one
    screen in two columns, or in one column on a phone, the bundled
    picture's canvases 1:1 or as large as their room, and nothing that
    moves while the readout changes."""

    SCREENS = {"laptop 1366x768": (1366, 768, 1, False, 2),
               "large screen 1920x1080": (1920, 1080, 1, False, 2),
               "tablet 820x1180": (820, 1180, 2, True, 2),
               "phone 390x844": (390, 844, 3, True, 1), "phone turned 844x390": (844, 390, 3, True, 1)}
    # In the page's own coordinates, which a scroll leaves as they are.
    BOXES = """return [...document.querySelectorAll('canvas, figure input, #quit, #choose')]
        .map((element) => { const box = element.getBoundingClientRect();
                            return [box.left + scrollX, box.top + scrollY, box.right + scrollX,
                                    box.bottom + scrollY]; })
        .concat([[document.documentElement.scrollWidth, document.documentElement.clientWidth,
                  0, 0]]);"""
    WINDOWS = """return [...document.querySelectorAll('figure')].map((figure) => {
        const box = figure.getBoundingClientRect();
        return [box.left, box.width, box.top, box.bottom, figure.querySelector('canvas').width,
                figure.querySelector('canvas').height]; })
        .concat([[document.documentElement.clientHeight, 0, 0, 0, 0, 0]]);"""
    PICTURE = (600, 400)  # the bundled one

    def fill_the_screen(self, page, columns):
        """The windows' columns, all on one screen where there are two, and
        canvases of the picture's shape: 1:1, or as wide as their column, or
        as tall as the screen allows the rows it holds (two, or one)."""
        def read():
            return page.driver.execute_script(self.WINDOWS)

        self.assertTrue(wait_until(lambda: read() == read(), 20), "the layout never settled")
        *windows, (screen_height, *_) = read()
        self.assertEqual(len({round(left) for left, *_ in windows}), columns)
        lowest = max(bottom for _, _, _, bottom, _, _ in windows)
        tallest = max(bottom - top for _, _, top, bottom, _, _ in windows)
        if columns == 2:
            self.assertLessEqual(lowest, screen_height, "the windows need a scroll")
            screen_filled = lowest >= screen_height - 12
        else:  # a window with its slider as tall as the screen below the console
            screen_filled = windows[0][2] + tallest >= screen_height - 12
        for left, width, _, _, canvas_width, canvas_height in windows:
            self.assertAlmostEqual(canvas_width / canvas_height, 1.5, delta=0.02)
            self.assertTrue((canvas_width, canvas_height) == self.PICTURE or
                            canvas_width >= width - 1 or screen_filled,
                            f"a canvas of {canvas_width}x{canvas_height} in a window "
                            f"{width} wide, the rows ending at {lowest} of {screen_height}")

    def test_nothing_is_wider_than_the_screen_and_the_readout_moves_nothing(self):
        for name, (width, height, scale, mobile, columns) in self.SCREENS.items():
            with self.subTest(name):
                page = Page(False)
                try:
                    page.screen(width, height, scale, mobile)
                    page.open()
                    windows = page.windows()
                    before = page.driver.execute_script(self.BOXES)
                    *boxes, (scroll_width, client_width, _, _) = before
                    self.assertLessEqual(scroll_width, client_width)
                    for left, top, right, bottom in boxes:
                        self.assertTrue(0 <= left < right <= client_width, (left, right))
                    # A canvas's pixels on the screen's, and the pointer's
                    # place read exactly: at whole CSS pixels.
                    for left, top in page.driver.execute_script(
                            "return [...document.querySelectorAll('canvas')].map((canvas) =>"
                            "[canvas.getBoundingClientRect().left, canvas.getBoundingClientRect().top + scrollY])"):
                        self.assertEqual((left, top), (round(left), round(top)))
                    self.fill_the_screen(page, columns)
                    for title in TITLES:
                        canvas = page.capture(windows[title])
                        for at in ((1, 1), (canvas.shape[1] // 2, canvas.shape[0] // 2),
                                   (canvas.shape[1] - 2, canvas.shape[0] - 2)):
                            page.hover(windows[title], at)
                            self.assertTrue(wait_until(
                                lambda: page.caption(windows[title]) != title, 20))
                            self.assertEqual(page.driver.execute_script(self.BOXES), before,
                                             f"the readout over {title} at {at} moved the page")
                finally:
                    page.close()


class Resizing(ChecksFourWindows):
    """The browser's window resized, as a laptop's is maximised or a tablet
    turned: the canvases fit their new room, the whole picture stays whole,
    and a zoomed region keeps its scale, on the picture."""

    SMALL, LARGE = (1366, 768), (1920, 1080)

    @staticmethod
    def picture_folder():
        return picture_folder(photo_like_picture(1200, 900))

    def setUp(self):
        self.x.screen(*self.SMALL)
        super().setUp()

    def resize(self, screen):
        before = self.size
        self.x.screen(*screen)
        self.assertTrue(wait_until(lambda: (shown := self.x.capture(self.windows[SCHARR_TITLE]))
                                   is not None and shown.shape[1::-1] != before, 20),
                        f"the canvases stayed {before} on a screen of {screen}")
        # Once it stays: the room may change in steps as the page lays out.
        def size():
            return self.x.capture(self.windows[SCHARR_TITLE]).shape[1::-1]

        def stays():
            before = size()
            time.sleep(0.5)
            return size() == before

        self.assertTrue(wait_until(stays, 20), "the canvases never settled")
        self.size = size()
        self.start = whole_picture(self.picture, self.size)

    def test_the_canvases_follow_the_window_keeping_the_region(self):
        small = self.size
        self.resize(self.LARGE)
        self.assertGreater(self.size, small)
        self.region = self.start
        self.expect_windows(self.region)
        at = (self.size[0] // 3, self.size[1] // 2)
        self.wheel(SOBEL_TITLE, at, 3)
        self.expect_windows(self.region)
        self.resize(self.SMALL)
        self.assertEqual(self.size, small)
        self.region = kept_in_picture(*self.region, self.picture, self.size)
        self.expect_windows(self.region)
        self.double_click(CANNY_TITLE, (10, 10))
        self.expect_windows(self.start)


ResizingSingle, ResizingThreads = in_both_builds(Resizing)


class Languages(unittest.TestCase):
    """The page's own texts in the language that the browser prefers of
    Chinese and English, English where it prefers neither; the program's
    own texts as they are."""

    chinese = {"lang": "zh-CN", "help": "帮助", "choose": "选择图片", "hint": "或把图片拖到页面上",
               "quit": "结束 (q)", "running": "运行中：按 q 结束。",
               "sliders": ["1  低阈值 1，高阈值 3", "1  孔径 3"],
               "ended": "已结束（退出状态 0）。", "again": "重新开始"}
    english = {"lang": "en", "help": "Help", "choose": "Choose a picture", "hint": "or drop one on the page",
               "quit": "Quit (q)", "running": "Running: q ends it.",
               "sliders": ["1  low 1, high 3", "1  aperture 3"],
               "ended": "Ended (exit status 0).", "again": "Start again"}
    READ = """return {lang: document.documentElement.lang,
                     help: document.getElementById('help-title').textContent,
                     choose: document.getElementById('choose').textContent,
                     hint: document.getElementById('hint').textContent,
                     quit: document.getElementById('quit').textContent,
                     status: document.getElementById('status').textContent,
                     sliders: [...document.querySelectorAll('.slider output')]
                       .map((value) => value.textContent)}"""

    # The readout's words below 1:1, on a screen where the bundled picture
    # starts smaller, then at 1:1, four wheel steps in.
    COLOUR = r"B -?\d+ G -?\d+ R -?\d+"
    READOUTS = {
        "zh-CN": ((SOURCE_TITLE, rf"\d+ 个像素的均值 {COLOUR}  位于 \d+, \d+  1:[\d.]+"),
                  (CANNY_TITLE, rf"(\d+ 个像素中无边缘|\d+ 个像素中 \d+ 个边缘，均值 {COLOUR})"
                                r"  位于 \d+, \d+  1:[\d.]+"),
                  (SOURCE_TITLE, rf"{COLOUR}  位于 \d+, \d+  1:1"),
                  (CANNY_TITLE, rf"(边缘 {COLOUR}|无边缘)；梯度 \d+，方向 (0|45|90|135)°；"
                                r"低阈值 1，高阈值 3：(强边缘|弱边缘，连到强边缘|弱边缘，未连到强边缘|"
                                r"被 \d+, \d+ 处的 \d+ 抑制|低于低阈值)  位于 \d+, \d+  1:1"),
                  (SOBEL_TITLE, rf"{COLOUR}；dx {COLOUR}，dy {COLOUR}；Sobel 孔径 3，增量 1"
                                r"  位于 \d+, \d+  1:1"),
                  (SCHARR_TITLE, rf"{COLOUR}；dx {COLOUR}，dy {COLOUR}；Scharr 3×3"
                                 r"  位于 \d+, \d+  1:1")),
        "en": ((SOURCE_TITLE, rf"mean of \d+: {COLOUR}  at \d+, \d+  1:[\d.]+"),
               (CANNY_TITLE, rf"(no edge in \d+|\d+ edges? of \d+, mean {COLOUR})"
                             r"  at \d+, \d+  1:[\d.]+"),
               (SOURCE_TITLE, rf"{COLOUR}  at \d+, \d+  1:1"),
               (CANNY_TITLE, rf"(edge {COLOUR}|no edge); gradient \d+, (0|45|90|135)°; "
                             r"low 1, high 3: (strong|weak, joins a strong edge|weak, joins none|"
                             r"suppressed by \d+ at \d+, \d+|below low)  at \d+, \d+  1:1"),
               (SOBEL_TITLE, rf"{COLOUR}; dx {COLOUR}, dy {COLOUR}; Sobel aperture 3, delta 1"
                             r"  at \d+, \d+  1:1"),
               (SCHARR_TITLE, rf"{COLOUR}; dx {COLOUR}, dy {COLOUR}; Scharr 3×3"
                              r"  at \d+, \d+  1:1"))}

    def expect_readout_words(self, page, windows, expected):
        at = (100, 80)
        for number, (title, pattern) in enumerate(self.READOUTS[expected["lang"]]):
            if number == 2:
                page.wheel(windows[SOURCE_TITLE], at, 4)
            page.hover(windows[SOURCE_TITLE], at)
            self.assertTrue(wait_until(lambda: re.fullmatch(
                re.escape(title) + "  " + pattern, page.caption(windows[title])), 20),
                f"{page.caption(windows[title])!r} is not {pattern!r}")
        page.pointer_away()

    def test_the_page_speaks_the_preferred_of_chinese_and_english(self):
        for languages, expected in (("zh-CN,zh", self.chinese), ("en-GB,en", self.english),
                                    ("fr-FR,zh-TW,en", self.chinese), ("de-DE,fr", self.english)):
            with self.subTest(languages=languages):
                page = Page(False, languages=languages)
                try:
                    page.screen(800, 600)
                    page.open()
                    shown = page.driver.execute_script(self.READ)
                    self.assertEqual(shown, dict(
                        {key: expected[key] for key in ("lang", "help", "choose", "hint", "quit",
                                                        "sliders")},
                        status=expected["running"]))
                    self.assertEqual(page.console_text(), BANNER)
                    windows = page.windows()
                    self.assertEqual(tuple(windows), TITLES)
                    self.expect_readout_words(page, windows, expected)
                    page.driver.find_element(By.ID, "quit").click()
                    self.assertTrue(wait_until(lambda: page.state()["status"] == "ended", 20))
                    self.assertEqual(page.driver.execute_script(self.READ)["status"],
                                     expected["ended"])
                    self.assertEqual(page.driver.find_element(By.ID, "again").text,
                                     expected["again"])
                finally:
                    page.close()


@unittest.skipUnless(have("chromium", "chromedriver"), "needs chromium and chromium-driver")
@unittest.skipUnless(os.path.isfile(AXE), "needs axe-core, which ./setup web installs")
class Accessibility(unittest.TestCase):
    """axe-core's rules on the running page and on the page after q, on a
    laptop's screen and a phone's."""

    def test_axe_core_finds_no_violation(self):
        for name, screen in (("laptop", (1366, 768, 1, False)), ("phone", (390, 844, 3, True))):
            page = Page(False)
            try:
                page.screen(*screen)
                page.open()
                page.hover(page.windows()[CANNY_TITLE], (20, 20))  # a readout shown
                self.assertTrue(wait_until(lambda: page.caption(page.windows()[CANNY_TITLE]) !=
                                           CANNY_TITLE, 20))
                with self.subTest(f"{name}, running"):
                    self.assertEqual(page.accessibility_violations(), [])
                page.driver.find_element(By.ID, "help-button").click()
                with self.subTest(f"{name}, the help open"):
                    self.assertEqual(page.accessibility_violations(), [])
                page.driver.find_element(By.ID, "help-close").click()
                page.driver.find_element(By.ID, "quit").click()
                self.assertTrue(wait_until(lambda: page.state()["status"] == "ended", 20))
                with self.subTest(f"{name}, ended"):
                    self.assertEqual(page.accessibility_violations(), [])
            finally:
                page.close()


class LargestPicture(ChecksFourWindows):
    """A picture near the most that the page takes, 76.3 of 76.4 million
    pixels: its buffers lie above 2 GiB, where an address reaches
    JavaScript as a negative number. A whole session: both sliders at both
    ends, zoom, pan and q."""

    open_timeout = 300

    @staticmethod
    def picture_folder():
        width, height = 9600, 7950
        assert width * height * RUN_BYTES_PER_PIXEL <= MEMORY_LIMIT
        return picture_folder(cv2.resize(photo_like_picture(2000, 1590), (width, height)))

    def expect_windows(self, region, timeout=120, sizes=None):
        zoom_test.FourWindows.expect_windows(self, region, timeout, sizes)

    both_sliders_zoom_and_pan = zoom_test.WholeSession.both_sliders_zoom_and_pan

    def test_a_whole_session(self):
        self.both_sliders_zoom_and_pan()
        self.x.keys("q")
        state = wait_until(lambda: (s := self.x.state())["status"] == "ended" and s, 60, 0.1)
        self.assertTrue(state, f"q did not end the program: {self.x.state()}")
        self.assertEqual(state["exitStatus"], 0)


LargestPictureSingle, LargestPictureThreads = in_both_builds(LargestPicture)


class ChosenPictures:
    """Pictures that the user chooses."""

    isolated = False

    @classmethod
    def setUpClass(cls):
        cls.page = Page(cls.isolated)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()

    def ended(self):
        state = wait_until(lambda: (s := self.page.state())["status"] == "ended" and s, 60, 0.1)
        self.assertTrue(state, f"the program did not end: {self.page.state()}")
        return state

    def shows_picture(self, picture):
        """Whether the picture's window shows `picture` whole, at 1:1."""
        window = self.page.windows().get(SOURCE_TITLE)  # none between two runs
        shown = None if window is None else self.page.capture(window)
        return shown is not None and shown.shape == picture.shape and (shown == picture).all()

    def test_a_chosen_picture_stays_over_a_reload_and_runs_unstored_where_storage_fails(self):
        folder = picture_folder(photo_like_picture(300, 200, seed=5))
        picture = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
        self.page.open(os.path.join(folder, "1.jpg"))
        self.assertTrue(wait_until(lambda: self.shows_picture(picture), 20))
        self.page.driver.refresh()
        self.page.wait_for_program()
        self.assertTrue(wait_until(lambda: self.shows_picture(picture), 20),
                        "the reload lost the chosen picture")
        # A browser whose storage fails (as private windows' may): the picture
        # runs at once instead, without a reload, once the program that runs
        # has ended.
        driver = self.page.driver
        driver.execute_script("""Object.defineProperty(window, 'indexedDB', {value: {
            open() { throw new DOMException('no storage here', 'InvalidStateError'); }}});""")
        before = driver.execute_script("return performance.timeOrigin")
        other_folder = picture_folder(photo_like_picture(320, 180, seed=6))
        other = cv2.imread(os.path.join(other_folder, "1.jpg"), cv2.IMREAD_COLOR)
        driver.find_element(By.ID, "picture").send_keys(os.path.join(other_folder, "1.jpg"))
        self.assertTrue(wait_until(lambda: self.shows_picture(other), 30),
                        f"the picture that could not be stored did not run: {self.page.state()}")
        self.assertEqual(driver.execute_script("return performance.timeOrigin"), before)
        self.assertEqual(self.page.console_text(), BANNER)
        self.assertEqual(self.page.state()["status"], "running")

    def test_tiny_pictures_get_canvases_of_a_readable_size_in_sharp_blocks(self):
        for width, height in ((1, 1), (20000, 20), (3, 2)):
            with self.subTest(f"{width}x{height}"):
                folder = picture_folder(photo_like_picture(width, height, seed=width))
                picture = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
                self.page.open(os.path.join(folder, "1.jpg"))
                window = self.page.windows()[SOURCE_TITLE]
                shown = self.page.capture(window)
                size = shown.shape[1::-1]
                self.assertGreaterEqual(min(size), 160)
                expected = shown_region(picture, whole_picture((width, height), size), size)
                self.assertTrue(wait_until(lambda: (self.page.capture(window) == expected).all(),
                                           20), f"not the picture whole in {size}")
                style = self.page.driver.execute_script(
                    "const canvas = document.querySelectorAll('canvas')[arguments[0]];"
                    "const box = canvas.getBoundingClientRect();"
                    "return [getComputedStyle(canvas).imageRendering, box.width, box.height]",
                    window)
                self.assertEqual(style, ["pixelated", *size])

    def test_a_file_that_is_no_picture_gets_the_load_failure_message(self):
        for name, raw in (("text", b"not a picture at all\n"),
                          ("cut JPEG", cv2.imencode(".jpg", np.full((300, 400, 3), 90,
                                                                    np.uint8))[1][:200]
                           .tobytes()),
                          ("empty", b"")):
            with self.subTest(name):
                self.page.open(os.path.join(picture_folder(raw=raw or None), "1.jpg")
                               if raw else self.empty_file())
                state = self.ended()
                self.assertEqual(state["exitStatus"], 0)
                self.assertEqual(self.page.console_text(), BANNER + LOAD_FAILURE)
                self.assertEqual(self.page.windows(), {})

    def empty_file(self):
        folder = picture_folder()
        path = os.path.join(folder, "1.jpg")
        open(path, "wb").close()
        return path

    def test_a_picture_too_large_for_the_memory_is_refused_with_the_programs_line(self):
        width, height = 9600, 8000  # just above what the page takes
        self.assertGreater(width * height * RUN_BYTES_PER_PIXEL, MEMORY_LIMIT)
        picture = np.zeros((height, width, 3), np.uint8)
        picture[::97, :, 1] = 200
        self.page.open(os.path.join(picture_folder(picture), "1.jpg"), timeout=120)
        state = self.ended()
        self.assertEqual(state["exitStatus"], 1)
        self.assertEqual(self.page.console_text(), BANNER + "\nedgescope: the picture is too "
                         f"large: {width} x {height} pixels need 3.9 GiB of memory, "
                         "and there is 3.8 GiB\n")
        self.assertEqual(self.page.windows(), {})


ChosenPicturesSingle, ChosenPicturesThreads = in_both_builds(ChosenPictures)


if __name__ == "__main__":
    unittest.main()
