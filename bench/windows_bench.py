"""Runs the views' benchmark of the Windows build under wine, inside a
private X server, where its windows show what it renders.

    windows_bench.py VIEWS_BENCH.exe [Google Benchmark flags]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import wine  # noqa: E402
from harness import XServer  # noqa: E402


def main():
    x = XServer(width=1920, height=1080)
    try:
        status = wine.run_program(sys.argv[1:], x)
    finally:
        x.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
