"""Takes doc/screenshot.png: edgescope's four windows on examples/1.jpg as
they open on a 1920x1080 screen under Xvfb, with openbox drawing their
title bars; then doc/screenshot-zoomed.png, all four zoomed in on a detail
by the mouse wheel over the Canny window."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from harness import PROGRAM, TITLES, XServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ZOOMED_AT = ("395", "105")  # on the cup's rim, in the Canny window
ZOOM_STEPS = 6  # from 1:1 up the whole scales 2, 3, 4, 5, 6 to 8:1


def main():
    x = XServer(width=1920, height=1080)
    manager = subprocess.Popen(["openbox"], env=x.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    program = subprocess.Popen([PROGRAM], cwd=os.path.join(HERE, "..", "examples"),
                               env=x.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    try:
        windows = x.wait_for_windows(TITLES)
        time.sleep(2)  # until the windows have been tiled
        frames = [x.frame(window) for window in windows.values()]
        right = max(left + width for left, _, width, _ in frames)
        bottom = max(top + height for _, top, _, height in frames)
        for name in ("screenshot.png", "screenshot-zoomed.png"):
            if name != "screenshot.png":
                x.tool("xdotool", "mousemove", "--window", windows[TITLES[1]],
                       *ZOOMED_AT, "sleep", "0.3", "click", "--repeat", str(ZOOM_STEPS),
                       "--delay", "100", "4")
                time.sleep(2)
            subprocess.run(["import", "-window", "root", "-crop", f"{right}x{bottom}+0+0",
                            "+repage", os.path.join(HERE, name)], env=x.env(), check=True)
    finally:
        program.kill()
        program.wait()
        manager.terminate()
        manager.wait()
        x.close()


if __name__ == "__main__":
    main()
