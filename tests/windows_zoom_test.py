"""The Windows build's zoom, pan and readout under wine, held to what the
Linux build's tests hold it to."""

import unittest

import zoom_test
from windows_test import UnderWine


class Zoom(UnderWine, zoom_test.Zoom):
    pass


class ZoomBundledPicture(UnderWine, zoom_test.BundledPicture):
    pass


if __name__ == "__main__":
    unittest.main()
