"""edgescope's page in headless Chromium, served from a folder on 127.0.0.1,
cross-origin isolated or not; with what the tests read off its canvases and
how they drive it with the browser's own, trusted input events."""

import base64
import os
import shutil
import sys
import threading

import numpy as np
from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By

from harness import ROOT, temporary_folder, wait_until

sys.path.insert(0, os.path.join(ROOT, "packaging"))
import serve_page  # noqa: E402

PAGE = os.path.abspath(os.environ.get("EDGESCOPE_PAGE") or os.path.join(ROOT, "build-web", "page"))
# axe-core, as ./setup web takes it from npm beside the page.
AXE = os.path.join(os.path.dirname(PAGE), "npm", "node_modules", "axe-core", "axe.min.js")
NOTCH = 120  # a wheel notch, in the browser's pixels

READ_CANVAS = """
const canvas = document.querySelectorAll('canvas')[arguments[0]];
if (!canvas || !canvas.width) return null;
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let text = '';
for (let i = 0; i < data.length; i += 32768)
  text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
return [canvas.width, canvas.height, btoa(text)];
"""


def chromium():
    """Chromium as the setting CHROMIUM names it, or as found on PATH."""
    return os.environ.get("CHROMIUM") or shutil.which("chromium") or "chromium"


def chromedriver():
    return os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver") or "chromedriver"


class Page:
    """One Chromium with the page's server, preferring the `languages` given;
    `window` is a canvas's index."""

    def __init__(self, isolated, window_size=(1300, 1300), folder=PAGE, languages=None):
        self.server = serve_page.serve(folder, 0, isolated)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}/"
        options = webdriver.ChromeOptions()
        options.binary_location = chromium()
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-quic", "--force-device-scale-factor=1",
                         f"--window-size={window_size[0]},{window_size[1]}",
                         f"--user-data-dir={temporary_folder('edgescope-chromium-')}"):
            options.add_argument(argument)
        if languages:  # navigator.languages, as "zh-CN,zh"
            options.add_argument(f"--accept-lang={languages}")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without
        try:
            self.driver = webdriver.Chrome(service=Service(chromedriver()),
                                           options=options)
        except Exception:
            self.server.shutdown()
            raise

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        self.server.server_close()

    def state(self):
        return self.driver.execute_script("return window.edgescope || null")

    def open(self, picture_path=None, timeout=60):
        """Loads the page, on the bundled picture or, chosen through the
        page's file input, the file at `picture_path`; returns the page's
        state once the program waits for input or has ended."""
        self.driver.get(self.address)
        self.wait_for_program(timeout)
        if picture_path:
            before = self.driver.execute_script("return performance.timeOrigin")
            self.driver.find_element(By.ID, "picture").send_keys(picture_path)
            wait_until(lambda: self.driver.execute_script(
                "return performance.timeOrigin") != before, timeout)
        return self.wait_for_program(timeout)

    def wait_for_program(self, timeout=60):
        def settled():
            try:
                s = self.state()
            except TimeoutException:  # the page's thread busy past the driver's script timeout
                return None
            return s and (s["waiting"] or s["status"] in ("ended", "failed")) and s

        state = wait_until(settled, timeout, 0.05)
        if not state:
            raise AssertionError(f"the program neither waited nor ended: {self.state()}")
        return state

    def console_text(self):
        return self.driver.execute_script(
            "return document.getElementById('console').textContent")

    def windows(self):
        """Each window's title, as it opened, to its index."""
        titles = self.driver.execute_script(
            "return [...document.querySelectorAll('figure')].map(f => f.dataset.title)")
        return {title: index for index, title in enumerate(titles)}

    # ---- what the tests read, as the desktop's tests read an X window

    def capture(self, window):
        """The canvas as a BGR array, or None before it shows an image."""
        read = self.driver.execute_script(READ_CANVAS, window)
        if not read:
            return None
        width, height, data = read
        rgba = np.frombuffer(base64.b64decode(data), np.uint8).reshape(height, width, 4)
        return np.ascontiguousarray(rgba[..., 2::-1])

    def caption(self, window):
        return self.driver.execute_script(
            "return document.querySelectorAll('figcaption')[arguments[0]].textContent", window)

    def screen(self, width, height, scale=1, mobile=False):
        """The page on a screen of `width` x `height` CSS pixels, as DevTools
        emulates a device's."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})

    def accessibility_violations(self):
        """What axe-core finds wrong on the page as it is: each rule broken,
        with the elements that break it."""
        with open(AXE) as file:
            self.driver.execute_script(file.read())
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ['violations']}).then(
                (found) => done(found.violations.map((violation) => [violation.id,
                    violation.nodes.map((node) => node.target.join(' '))])),
                (fault) => done([['axe-core failed', [String(fault)]]]));""")

    def canvas(self, window):
        return self.driver.find_elements(By.TAG_NAME, "canvas")[window]

    def slider(self, window):
        return self.driver.find_elements(By.TAG_NAME, "figure")[window].find_element(
            By.TAG_NAME, "input")

    def pointer_away(self):
        ActionChains(self.driver).move_to_element(
            self.driver.find_element(By.TAG_NAME, "h1")).perform()

    # ---- the mouse, at a pixel of a canvas: offsets count from its centre

    def _offset(self, window, at):
        """Scrolls the canvas into view, as a user would, first."""
        canvas = self.canvas(window)
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", canvas)
        width, height = canvas.size["width"], canvas.size["height"]
        return canvas, at[0] - width // 2, at[1] - height // 2

    def hover(self, window, at):
        canvas, dx, dy = self._offset(window, at)
        ActionChains(self.driver).move_to_element_with_offset(canvas, dx, dy).perform()

    def wheel(self, window, at, steps):
        """`steps` notches, away from the user for steps > 0, one event each."""
        canvas, dx, dy = self._offset(window, at)
        actions = ActionChains(self.driver, duration=0)
        for _ in range(abs(steps)):
            actions.scroll_from_origin(ScrollOrigin.from_element(canvas, dx, dy), 0,
                                       -NOTCH if steps > 0 else NOTCH)
        actions.perform()

    def drag(self, window, at, by):
        canvas, dx, dy = self._offset(window, at)
        half = (by[0] // 2, by[1] // 2)
        ActionChains(self.driver).move_to_element_with_offset(canvas, dx, dy).click_and_hold() \
            .move_by_offset(*half).move_by_offset(by[0] - half[0], by[1] - half[1]) \
            .release().perform()

    def double_click(self, window, at):
        canvas, dx, dy = self._offset(window, at)
        ActionChains(self.driver).move_to_element_with_offset(canvas, dx, dy) \
            .double_click().perform()

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()
