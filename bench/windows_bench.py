"""Runs the views' benchmark of the Windows build under wine, inside a
private X server, where its windows show what it renders.

    windows_bench.py VIEWS_BENCH.exe [Google Benchmark flags]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import wine  # noqa: E402
from harness import XServer  # noqa: E402


def main():
    x = XServer(width=1920, height=1080)
    env = wine.environment(x)
    try:
        wine.make_prefix()
        status = subprocess.run([wine.WINE, *sys.argv[1:]], env=env,
                                stdin=subprocess.DEVNULL).returncode
        wine.wait_for_wineserver(env)
    finally:
        x.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
