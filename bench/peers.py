"""Times the three views' pipelines in python3-opencv and scikit-image.

    peers.py PICTURES_DIR OUT.json

Reads the pictures views_bench wrote (WxH.png) and writes
{"case/WxH": {"opencv": ms, "skimage": ms}}, best of a few runs.
"""

import glob
import json
import os
import sys
import time

import cv2
import numpy as np
from skimage import feature, filters

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import canny_view, scharr_view, sobel_view  # noqa: E402


def skimage_canny(source, level):
    gray = cv2.cvtColor(source, cv2.COLOR_BGR2GRAY)
    edges = feature.canny(gray, sigma=1.0, low_threshold=level, high_threshold=3 * level)
    return np.where(edges[..., None], source, 0)


def skimage_per_channel(operator, source):
    return np.dstack([operator(source[..., c]) for c in range(3)])


CASES = {
    "canny/1": (lambda s: canny_view(s, 1), lambda s: skimage_canny(s, 1)),
    "canny/40": (lambda s: canny_view(s, 40), lambda s: skimage_canny(s, 40)),
    "canny/120": (lambda s: canny_view(s, 120), lambda s: skimage_canny(s, 120)),
    # scikit-image's Sobel has one 3x3 aperture; it stands for every level.
    **{f"sobel/{level}": (lambda s, level=level: sobel_view(s, level),
                          lambda s: skimage_per_channel(filters.sobel, s))
       for level in range(4)},
    "scharr": (scharr_view, lambda s: skimage_per_channel(filters.scharr, s)),
}


def best_ms(function, source, budget_s=1.0):
    best = float("inf")
    started = time.perf_counter()
    while True:
        begin = time.perf_counter()
        function(source)
        best = min(best, (time.perf_counter() - begin) * 1000)
        if time.perf_counter() - started > budget_s:
            return best


def main():
    results = {}
    for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.png"))):
        size = os.path.basename(path)[:-4]
        source = cv2.imread(path, cv2.IMREAD_COLOR)
        for case, (with_opencv, with_skimage) in CASES.items():
            results[f"{case}/{size}"] = {"opencv": best_ms(with_opencv, source),
                                         "skimage": best_ms(with_skimage, source)}
            print(f"peers: {case} {size}", results[f"{case}/{size}"], file=sys.stderr)
    with open(sys.argv[2], "w") as file:
        json.dump(results, file, indent=1)


if __name__ == "__main__":
    main()
