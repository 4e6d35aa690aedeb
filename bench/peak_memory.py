"""Peak resident memory of edgescope with a 6000x4000 picture open under Xvfb,
after a move of each slider.

    peak_memory.py PICTURE.png

Prints the peak, the bytes of the fourteen shared images plus the copies of
the two gradient views that their windows keep, and their ratio.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import (CANNY_TITLE, PROGRAM, SOBEL_TITLE, SOURCE_TITLE, TITLES,  # noqa: E402
                     XServer)

import cv2  # noqa: E402


def main():
    picture = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
    height, width = picture.shape[:2]
    folder = tempfile.mkdtemp(prefix="edgescope-memory-")
    cv2.imwrite(os.path.join(folder, "1.jpg"), picture, [cv2.IMWRITE_JPEG_QUALITY, 95])
    x = XServer(width=1920, height=1080)
    try:
        process = subprocess.Popen([PROGRAM], cwd=folder, env=x.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
        windows = x.wait_for_windows(TITLES, timeout=60)
        time.sleep(2)
        # The Scharr window copies its view at the first slider move after
        # start-up, when the other view renders over it.
        for title in (SOBEL_TITLE, CANNY_TITLE):
            x.click_slider(windows[title])
            x.tool("xdotool", "key", "--window", windows[title], "End")
            time.sleep(2)
        x.tool("xdotool", "windowfocus", "--sync", x.window_named(SOURCE_TITLE))
        x.tool("xdotool", "key", "q")
        _, _, usage = os.wait4(process.pid, 0)
    finally:
        x.close()
        shutil.rmtree(folder)
    pixels = width * height
    # src, result, 4 absolute images: 3 B; gray, mask: 1 B; 4 colour
    # derivatives: 6 B; 2 gray derivatives: 2 B.
    images = pixels * (6 * 3 + 2 * 1 + 4 * 6 + 2 * 2)
    windows = 2 * pixels * 3
    peak = usage.ru_maxrss * 1024
    print(f"{width}x{height}: peak {peak / 2**20:.0f} MiB; images {images / 2**20:.0f} MiB "
          f"+ windows {windows / 2**20:.0f} MiB = {(images + windows) / 2**20:.0f} MiB; "
          f"ratio {peak / (images + windows):.2f}")


if __name__ == "__main__":
    main()
