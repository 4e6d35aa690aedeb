"""The Windows build's zoom, pan and readout under wine, held to what the
Linux build's tests hold it to."""

import unittest

import zoom_test
from windows_test import UnderWine


class Zoom(UnderWine, zoom_test.Zoom):
    pass


class ZoomBundledPicture(UnderWine, zoom_test.BundledPicture):
    pass


class Reasons(UnderWine, zoom_test.Reasons):
    pass


class ReadoutLine(UnderWine, zoom_test.ReadoutLine):
    """Windows, as wine, cuts a long title at its end."""

    @staticmethod
    def folded(text):
        """In the face that wine draws the line in, tesseract reads a B
        before a digit as an 8 ("B 7" as "87"); the green and red after it
        still tell the order."""
        return text.replace("B", "8")


if __name__ == "__main__":
    unittest.main()
