"""Takes doc/screenshot-web.png: the page in headless Chromium, cross-origin
isolated as `./run web` serves it, on the bundled picture, once the program
waits for input, with the Canny slider at 30 and the pointer on the Sobel
view, whose caption reads the pixel under it."""

import os
import sys

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from browser import Page  # noqa: E402
from harness import CANNY_TITLE, SOBEL_TITLE, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

page = Page(isolated=True, window_size=(1300, 1300))
try:
    page.open()
    windows = page.windows()
    slider = page.slider(windows[CANNY_TITLE])
    slider.click()
    slider.send_keys(Keys.HOME + Keys.ARROW_RIGHT * 30)
    page.hover(windows[SOBEL_TITLE], (300, 150))
    wait_until(lambda: page.caption(windows[SOBEL_TITLE]) != SOBEL_TITLE and
               page.state()["waiting"])
    page.driver.save_screenshot(os.path.join(HERE, "screenshot-web.png"))
finally:
    page.close()
