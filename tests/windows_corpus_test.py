"""Every bad or odd 1.jpg through the Windows build under wine: windows that
render, or the load failure, within the bounds that hold on Linux."""

import unittest

import corpus_test
import wine
from windows_test import UnderWine

# The Windows build reads JPEG and PNG with libraries of its own, and BMP,
# PNM, HDR and Sun raster with the reader's own code; TIFF and WebP, which
# Debian's OpenCV reads through system libraries, are not built in.
EXPECTED = dict(corpus_test.EXPECTED, **{"tiff-named-jpg": corpus_test.FAILS,
                                         "webp-named-jpg": corpus_test.FAILS})


class Corpus(UnderWine, corpus_test.Corpus):
    expected = EXPECTED

    @staticmethod
    def expected_stdout(outcome):
        return wine.BANNER_BYTES + (wine.LOAD_FAILURE_BYTES if outcome == corpus_test.FAILS
                                    else b"")


if __name__ == "__main__":
    unittest.main()
