"""Draws edgescope's icon: its own Canny view of the bundled picture, the
cup seen from above, in the sizes that desktops ask for.

    draw_icon.py OUT_DIR    writes edgescope-N.png (N = 16 ... 256) and edgescope.ico

Each size is drawn from the picture reduced to twice that size, with its
edges thickened so that they survive the last halving; small sizes show
the cup's rim alone, which still reads at 16 pixels.
"""

import os
import subprocess
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)


def cup(picture, side):
    """A square of `side` around the cup."""
    height, width = picture.shape[:2]
    left, top = (width - side) // 2 + 20, (height - side) // 2 - 10 + (340 - side) // 4
    return picture[max(0, top):max(0, top) + side, left:left + side]


def edge_view(square, size, thickness):
    """The Canny view of `square` at twice `size`, edges thickened, halved."""
    large = cv2.resize(square, (2 * size, 2 * size), interpolation=cv2.INTER_AREA)
    edges = cv2.Canny(cv2.blur(cv2.cvtColor(large, cv2.COLOR_BGR2GRAY), (3, 3)), 30, 90)
    edges = cv2.dilate(edges, np.ones((thickness, thickness), np.uint8))
    view = np.zeros_like(large)
    brighter = cv2.convertScaleAbs(large, alpha=1.3, beta=40)
    view[edges != 0] = brighter[edges != 0]
    return cv2.resize(view, (size, size), interpolation=cv2.INTER_AREA)


def main(out_dir):
    picture = cv2.imread(os.path.join(HERE, "..", "examples", "1.jpg"), cv2.IMREAD_COLOR)
    os.makedirs(out_dir, exist_ok=True)
    pngs = []
    for size in SIZES:
        small = size <= 32
        view = edge_view(cup(picture, 260 if small else 340), size, 3 if small else 2)
        path = os.path.join(out_dir, f"edgescope-{size}.png")
        cv2.imwrite(path, view, [cv2.IMWRITE_PNG_COMPRESSION, 9])
        pngs.append(path)
    # One icon file with every size; the 256 entry as a true-colour PNG.
    subprocess.run(["convert", *pngs, "-alpha", "set", "-depth", "8",
                    "-define", "png:color-type=6", os.path.join(out_dir, "edgescope.ico")],
                   check=True)


if __name__ == "__main__":
    main(sys.argv[1])
