"""Takes doc/screenshot.png: edgescope's four windows on examples/1.jpg under
Xvfb, with openbox drawing their title bars."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from harness import PROGRAM, TITLES, XServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    x = XServer(width=3010, height=1040)
    manager = subprocess.Popen(["openbox"], env=x.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    program = subprocess.Popen([PROGRAM], cwd=os.path.join(HERE, "..", "examples"),
                               env=x.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    try:
        windows = x.wait_for_windows(TITLES)
        for index, title in enumerate(TITLES):
            x.tool("xdotool", "windowmove", "--sync", windows[title],
                   str(1505 * (index % 2)), str(25 + 520 * (index // 2)))
        subprocess.run(["import", "-window", "root", "-resize", "50%",
                        os.path.join(HERE, "screenshot.png")], env=x.env(), check=True)
    finally:
        program.kill()
        program.wait()
        manager.terminate()
        manager.wait()
        x.close()


if __name__ == "__main__":
    main()
