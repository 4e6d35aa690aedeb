"""Takes doc/screenshot-web.png and doc/screenshot-web-phone.png: the page in
headless Chromium, cross-origin isolated as `./run web` serves it, on the
bundled picture, once the program waits for input, on a 1366x768 laptop
and on a 390x844 phone (device scale 3), as DevTools emulates them; with
the Canny slider at 30 and the pointer, or the finger held, on the Sobel
view, whose caption reads the pixel under it."""

import os
import sys

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from browser import Page  # noqa: E402
from harness import CANNY_TITLE, SOBEL_TITLE, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

for name, (width, height, scale, mobile) in (("screenshot-web.png", (1366, 768, 1, False)),
                                             ("screenshot-web-phone.png", (390, 844, 3, True))):
    page = Page(isolated=True)
    try:
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        page.open()
        windows = page.windows()
        slider = page.slider(windows[CANNY_TITLE])
        slider.click()
        slider.send_keys(Keys.HOME + Keys.ARROW_RIGHT * 30)
        canvas = page.capture(windows[SOBEL_TITLE])
        at = (canvas.shape[1] // 2, canvas.shape[0] // 3)
        if mobile:  # a finger held there
            page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 5})
            left, top = page.driver.execute_script(
                "const box = document.querySelectorAll('canvas')[arguments[0]]"
                ".getBoundingClientRect(); return [box.left, box.top]", windows[SOBEL_TITLE])
            page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": left + at[0], "y": top + at[1]}]})
        else:
            page.hover(windows[SOBEL_TITLE], at)
        wait_until(lambda: page.caption(windows[SOBEL_TITLE]) != SOBEL_TITLE and
                   page.state()["waiting"])
        page.driver.save_screenshot(os.path.join(HERE, name))
    finally:
        page.close()
