"""Draws the corpus of bad and odd pictures that edgescope must survive.

    make_corpus.py DIR

Writes one file per case into DIR, each meant to be put in a folder as 1.jpg.
Every picture is drawn here; nothing is downloaded. Cases that are not
files (a directory, a dangling link, a FIFO) are made by the corpus test.
"""

import base64
import io
import os
import struct
import sys
import zlib

import cv2
import numpy as np
from PIL import Image


def drawing(width=160, height=120, seed=1):
    """A small picture with shapes, a ramp and noise, in BGR."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    picture = np.dstack([(3 * x) % 256, (4 * y) % 256, (x + y) % 256]).astype(np.uint8)
    cv2.circle(picture, (width // 3, height // 2), max(1, height // 4), (240, 30, 200), -1)
    cv2.rectangle(picture, (width // 2, height // 5), (width - 5, height - 6), (20, 200, 90), -1)
    return cv2.add(picture, rng.integers(0, 16, picture.shape, dtype=np.uint8))


def encoded(extension, picture, *params):
    ok, data = cv2.imencode(extension, picture, list(params))
    assert ok, extension
    return data.tobytes()


def pil_bytes(image, format_name, **options):
    out = io.BytesIO()
    image.save(out, format_name, **options)
    return out.getvalue()


def png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload +
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def png_bomb(width, height):
    """A PNG header that declares width x height over a few bytes of data."""
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b""))


def jpeg_with_size(jpeg, width, height):
    """The JPEG with its frame header's size replaced."""
    data = bytearray(jpeg)
    for marker in (b"\xff\xc0", b"\xff\xc2"):
        at = data.find(marker)
        if at >= 0:
            data[at + 5:at + 9] = struct.pack(">HH", height, width)
            return bytes(data)
    raise ValueError("no frame header")


def damaged(data, start, length, value=0x5A):
    out = bytearray(data)
    for i in range(start, min(start + length, len(out))):
        out[i] = value
    return bytes(out)


def scan_start(jpeg):
    return jpeg.find(b"\xff\xda") + 12


def cases():
    picture = drawing()
    rgb = Image.fromarray(cv2.cvtColor(picture, cv2.COLOR_BGR2RGB))
    jpeg = encoded(".jpg", picture, cv2.IMWRITE_JPEG_QUALITY, 90)
    gray = cv2.cvtColor(picture, cv2.COLOR_BGR2GRAY)
    exif = Image.Exif()
    exif[0x0112] = 6  # orientation: rotate 90 degrees to show
    rng = np.random.default_rng(7)
    return {
        "zero-bytes": b"",
        "random-bytes": rng.integers(0, 256, 4096, dtype=np.uint8).tobytes(),
        "jpeg-truncated-10": jpeg[:len(jpeg) // 10],
        "jpeg-truncated-50": jpeg[:len(jpeg) // 2],
        "jpeg-truncated-90": jpeg[:len(jpeg) * 9 // 10],
        "jpeg-damaged-header": damaged(jpeg, 2, 40),
        "jpeg-damaged-scan": damaged(jpeg, scan_start(jpeg) + 200, 64),
        "png-named-jpg": encoded(".png", picture),
        "bmp-named-jpg": encoded(".bmp", picture),
        "tiff-named-jpg": encoded(".tiff", picture),
        "webp-named-jpg": encoded(".webp", picture, cv2.IMWRITE_WEBP_QUALITY, 90),
        "png-gray": encoded(".png", gray),
        "png-paletted": pil_bytes(rgb.convert("P", palette=Image.ADAPTIVE, colors=16), "PNG"),
        "png-16-bit": encoded(".png", picture.astype(np.uint16) * 257),
        "png-rgba": encoded(".png", cv2.cvtColor(picture, cv2.COLOR_BGR2BGRA)),
        "jpeg-cmyk": pil_bytes(rgb.convert("CMYK"), "JPEG", quality=90),
        "jpeg-progressive": encoded(".jpg", picture, cv2.IMWRITE_JPEG_PROGRESSIVE, 1),
        "jpeg-exif-orientation": pil_bytes(rgb, "JPEG", quality=90, exif=exif.tobytes()),
        **{f"jpeg-{w}x{h}": encoded(".jpg", drawing(w, h))
           for w, h in ((1, 1), (1, 7), (7, 1), (2, 2), (3, 3))},
        "png-20000x20": encoded(".png", drawing(20000, 20)),
        "png-20x20000": encoded(".png", drawing(20, 20000)),
        "png-bomb-65535x65535": png_bomb(65535, 65535),
        "png-bomb-100000x100000": png_bomb(100000, 100000),
        "jpeg-bomb-65535x65535": jpeg_with_size(jpeg, 65535, 65535),
        # Damaged files with the DICOM mark, as a fuzzer found them: Debian's
        # DICOM reader failed an assertion on the first and asked for more
        # than 2 GiB on the second.
        "dicom-mark-assertion": base64.b64decode(
            "////////2P/bAEMAAgEBAd8BAQIBATQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQBAotQTkcNChoK"
            "AAAEBQAGLAYBl2CXl5eXlywKCgoKCv//////////////////////////////wAARCAABAAED"
            "ASIAAhEAAxEAJAEv/9oADAP//wFESUNN/w=="),
        "dicom-mark-allocation": base64.b64decode(
            "iVBORxAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
            "EBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQABAQ"
            "EBAQDQoaCgAAAA1JSERS//////9ESUNNAgAAACcwnJ8AAAAMSURBVA=="),
    }


def write_corpus(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in cases().items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)


def main():
    write_corpus(sys.argv[1])


if __name__ == "__main__":
    main()
