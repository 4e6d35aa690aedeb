"""Takes doc/screenshot.png: edgescope's four windows on examples/1.jpg as
they open on a 1920x1080 screen under Xvfb, with openbox drawing their
title bars; then doc/screenshot-zoomed.png, all four zoomed in to 8:1 on a
detail by the mouse wheel over the Canny window, with the pointer on an
edge there: every window marks that pixel and its caption reads it."""

import math
import os
import subprocess
import sys
import time

import cv2
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from harness import (PROGRAM, TITLES, WindowManager, XServer, canny_edges,  # noqa: E402
                     whole_picture, zoomed)

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")
ZOOMED_AT = (395, 105)  # on the cup's rim, in the Canny window
ZOOM_STEPS = 6  # from 1:1 up the whole scales 2, 3, 4, 5, 6 to 8:1


def edge_near(source, region, at):
    """The window pixel nearest `at` whose picture pixel is a Canny edge at
    the slider's first level, at `region` of the window."""
    (ox, oy), scale = region
    edges = canny_edges(source, 1)
    j, i = np.nonzero(edges)
    u = (i + 0.5 - ox) * scale
    v = (j + 0.5 - oy) * scale
    nearest = np.argmin((u - at[0]) ** 2 + (v - at[1]) ** 2)
    return int(math.floor(u[nearest])), int(math.floor(v[nearest]))


def main():
    source = cv2.imread(os.path.join(EXAMPLES, "1.jpg"), cv2.IMREAD_COLOR)
    x = XServer(width=1920, height=1080)
    manager = WindowManager(x)
    program = subprocess.Popen([PROGRAM], cwd=EXAMPLES, env=x.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    try:
        windows = x.wait_for_windows(TITLES)
        time.sleep(2)  # until the windows have been tiled
        frames = [x.frame(window) for window in windows.values()]
        right = max(left + width for left, _, width, _ in frames)
        bottom = max(top + height for _, top, _, height in frames)
        for name in ("screenshot.png", "screenshot-zoomed.png"):
            if name != "screenshot.png":
                canny = windows[TITLES[1]]
                picture = source.shape[1::-1]
                region = zoomed(whole_picture(picture, picture), picture, picture, ZOOMED_AT,
                                ZOOM_STEPS)
                on_edge = edge_near(source, region, ZOOMED_AT)
                x.tool("xdotool", "mousemove", "--window", canny, *map(str, ZOOMED_AT),
                       "sleep", "0.3", "click", "--repeat", str(ZOOM_STEPS), "--delay", "100",
                       "4", "sleep", "0.5", "mousemove", "--window", canny, *map(str, on_edge))
                time.sleep(2)
            subprocess.run(["import", "-window", "root", "-crop", f"{right}x{bottom}+0+0",
                            "+repage", os.path.join(HERE, name)], env=x.env(), check=True)
    finally:
        program.kill()
        program.wait()
        manager.close()
        x.close()


if __name__ == "__main__":
    main()
