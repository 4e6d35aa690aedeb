"""Running edgescope as a process: its texts, a private X server and its windows."""

import atexit
import functools
import itertools
import math
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np
import Xlib.display
import Xlib.error
from Xlib import X

PROGRAM = os.path.abspath(os.environ.get("EDGESCOPE") or os.path.join(
    os.path.dirname(__file__), "..", "build", "edgescope"))

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
EXAMPLES = os.path.join(ROOT, "examples")  # the bundled picture's folder
ICONS = os.path.join(ROOT, "packaging", "icons")  # the drawn icon, edgescope-N.png
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)  # what desktops ask for
with open(os.path.join(ROOT, "CMakeLists.txt")) as _project:
    PROJECT_VERSION = re.search(r"project\(edgescope VERSION ([0-9.]+)",
                                _project.read()).group(1)

BANNER = ("\n\n\t嗯。运行成功，请调整滚动条观察图像效果~\n\n"
          "\t按下“q”键时，程序退出~!\n\n\n\t\t\t\t byTavrin")
LOAD_FAILURE = "Oh，no，读取srcImage错误~！ \n"
SOURCE_TITLE = "【原始图】"
CANNY_TITLE = "【效果图】Canny边缘检测"
SOBEL_TITLE = "【效果图】Sobel边缘检测"
SCHARR_TITLE = "【效果图】Scharr滤波器"
TITLES = (SOURCE_TITLE, CANNY_TITLE, SOBEL_TITLE, SCHARR_TITLE)

COLOUR_ON = b"\x1b[97;42m"
COLOUR_OFF = b"\x1b[0m"


def base_environment(**extra):
    """A user's environment: UTF-8 locale, a runtime dir, no display unless given."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE")
           and not key.startswith("LC_")}
    env["LANG"] = "C.UTF-8"
    env.setdefault("XDG_RUNTIME_DIR", runtime_dir())
    env.update(extra)
    return env


# ---- What a test process starts, stopped and removed when it ends ----

_started = []  # processes that outlive a test unless stopped
_temporary_root = None  # every temporary folder of this process, beneath one


def stopped_at_exit(process):
    """`process`, to be ended when the test process ends, if nothing ended it."""
    _started.append(process)
    return process


def stop(process, timeout=10):
    """Ends `process` politely, then by force."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def temporary_folder(prefix="edgescope-"):
    """A new folder, removed with everything in it when the test process ends."""
    global _temporary_root
    if _temporary_root is None:
        _temporary_root = tempfile.mkdtemp(prefix="edgescope-test-")
    return tempfile.mkdtemp(prefix=prefix, dir=_temporary_root)


@atexit.register
def _clean_up():
    for process in reversed(_started):
        stop(process)
    if _temporary_root is not None:
        shutil.rmtree(_temporary_root, ignore_errors=True)


# A test stopped from outside (ctest's timeout) cleans up too.
signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))


_runtime_dir = None


def runtime_dir():
    global _runtime_dir
    if _runtime_dir is None:
        _runtime_dir = temporary_folder("edgescope-runtime-")
        os.chmod(_runtime_dir, 0o700)
    return _runtime_dir


def picture_folder(picture=None, raw=None):
    """A temporary folder holding `picture` (BGR array) or `raw` bytes as 1.jpg."""
    folder = temporary_folder()
    path = os.path.join(folder, "1.jpg")
    if picture is not None:
        cv2.imwrite(path, picture, [cv2.IMWRITE_JPEG_QUALITY, 95])
    elif raw is not None:
        with open(path, "wb") as file:
            file.write(raw)
    return folder


def run_to_end(folder, env, timeout=20):
    return subprocess.run([PROGRAM], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout)


def photo_like_picture(width=200, height=140, seed=3):
    """Reproducible shapes, ramps and noise: edges of every strength; a
    copy of the last ones made, which take a second at 12 megapixels."""
    return _photo_like_picture(width, height, seed).copy()


@functools.lru_cache(maxsize=2)
def _photo_like_picture(width, height, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    picture = np.dstack([(60 + x) % 256, (30 + 2 * y) % 256,
                         128 + 100 * np.sin(0.05 * x + 0.08 * y)]).astype(np.uint8)
    cv2.circle(picture, (width // 3, height // 2), height // 4, (250, 40, 200), -1)
    cv2.rectangle(picture, (width // 2, height // 5), (width - 10, height - 12),
                  (90, 160, 60), -1)
    cv2.line(picture, (0, height - 1), (width - 1, 0), (20, 20, 240), 3)
    noise = rng.integers(0, 20, picture.shape, dtype=np.uint8)
    return cv2.add(picture, noise)


# ---- What each window must show, computed here from the library itself ----

def canny_edges(source, level):
    gray = cv2.cvtColor(source, cv2.COLOR_BGR2GRAY)
    return cv2.Canny(cv2.blur(gray, (3, 3)), level, 3 * level, apertureSize=3)


def canny_view(source, level):
    edges = canny_edges(source, level)
    result = np.zeros_like(source)
    result[edges != 0] = source[edges != 0]
    return result


def gradient_view(dx, dy):
    return cv2.addWeighted(cv2.convertScaleAbs(dx), 0.5, cv2.convertScaleAbs(dy), 0.5, 0)


def sobel_view(source, level):
    aperture = 2 * level + 1
    return gradient_view(cv2.Sobel(source, cv2.CV_16S, 1, 0, ksize=aperture, delta=1),
                         cv2.Sobel(source, cv2.CV_16S, 0, 1, ksize=aperture, delta=1))


def scharr_view(source):
    return gradient_view(cv2.Scharr(source, cv2.CV_16S, 1, 0),
                         cv2.Scharr(source, cv2.CV_16S, 0, 1))


def canny_steps(source, level):
    """The detector's steps as the test reads them, for each pixel: the
    gradient's magnitude |dx| + |dy| of the blurred gray picture, its sector
    (0, 45, 90 or 135 degrees from x towards y, down), and the readout's
    verdict; with the edges that those give, checked against cv2's."""
    low, high = level, 3 * level
    blurred = cv2.blur(cv2.cvtColor(source, cv2.COLOR_BGR2GRAY), (3, 3))
    dx = cv2.Sobel(blurred, cv2.CV_16S, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE)
    dy = cv2.Sobel(blurred, cv2.CV_16S, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE)
    gx, gy = dx.astype(np.int64), dy.astype(np.int64)
    magnitude = np.abs(gx) + np.abs(gy)
    tan22 = math.tan(math.radians(22.5))
    ax, ay = np.abs(gx), np.abs(gy)
    sector = np.where(ay < tan22 * ax, 0,
                      np.where(ay > ax / tan22, 90, np.where((gx < 0) == (gy < 0), 45, 135)))
    # Each sector's neighbour before and after, as (dx, dy): the pixel must
    # exceed the one before, and the one after too along a diagonal, or at
    # least equal it along x and y.
    neighbours = {0: ((-1, 0), (1, 0), True), 90: ((0, -1), (0, 1), True),
                  45: ((-1, -1), (1, 1), False), 135: ((1, -1), (-1, 1), False)}
    padded = np.pad(magnitude, 1)  # 0 beyond the picture
    rows, cols = magnitude.shape

    def shifted(offset):
        ox, oy = offset
        return padded[1 + oy:1 + oy + rows, 1 + ox:1 + ox + cols]

    maximum = np.zeros(magnitude.shape, bool)
    suppressor = {}
    for angle, (before, after, may_equal) in neighbours.items():
        here = sector == angle
        b, a = shifted(before), shifted(after)
        beats = (magnitude > b) & ((magnitude >= a) if may_equal else (magnitude > a))
        maximum |= here & beats
        suppressor[angle] = (before, after, may_equal)
    candidate = maximum & (magnitude > low)
    strong = candidate & (magnitude > high)
    _, labels = cv2.connectedComponents(candidate.astype(np.uint8), connectivity=8)
    joined = np.isin(labels, np.unique(labels[strong]))
    edges = candidate & joined
    expected = cv2.Canny(dx, dy, low, high) != 0
    assert (edges == expected).all(), "the test's own detector differs from cv2's"

    def verdict(x, y):
        m = int(magnitude[y, x])
        if m <= low:
            kind = "below low"
        elif not maximum[y, x]:
            before, after, may_equal = suppressor[int(sector[y, x])]
            by = before if shifted(before)[y, x] >= m else after
            kind = f"suppressed by {int(shifted(by)[y, x])} at {x + by[0]}, {y + by[1]}"
        elif strong[y, x]:
            kind = "strong"
        else:
            kind = "weak, joins a strong edge" if edges[y, x] else "weak, joins none"
        return f"gradient {m}, {int(sector[y, x])}°; low {low}, high {high}: {kind}"

    return {"magnitude": magnitude, "sector": sector, "maximum": maximum, "strong": strong,
            "candidate": candidate, "edges": edges, "verdict": verdict}


def gradient_reasons(dx, dy, kernel):
    """What a gradient window's readout says its value at (x, y) is made of,
    from its signed derivatives: a function of (x, y)."""
    def reasons(x, y):
        return "dx B {} G {} R {}, dy B {} G {} R {}; {}".format(
            *(int(v) for v in dx[y, x]), *(int(v) for v in dy[y, x]), kernel)
    return reasons


def sobel_reasons(source, level):
    aperture = 2 * level + 1
    return gradient_reasons(cv2.Sobel(source, cv2.CV_16S, 1, 0, ksize=aperture, delta=1),
                            cv2.Sobel(source, cv2.CV_16S, 0, 1, ksize=aperture, delta=1),
                            f"Sobel aperture {aperture}, delta 1")


def scharr_reasons(source):
    return gradient_reasons(cv2.Scharr(source, cv2.CV_16S, 1, 0),
                            cv2.Scharr(source, cv2.CV_16S, 0, 1), "Scharr 3×3")


# ---- What a window shows: its own implementation of the mapping ----

# What a run keeps for each pixel of the picture, as the program's
# refusal of a picture too large counts it.
RUN_BYTES_PER_PIXEL = 54
GIB = 2**30

ZOOM_PER_STEP = 1.25  # a wheel step below 1:1
LARGEST_ZOOM = 32.0
WHOLE_SCALES = (1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32)  # the steps from 1:1 on


def kept_in_picture(origin, scale, picture, window):
    """(origin, scale) with the window on the picture, or the picture centred
    along an axis where the window holds more than all of it."""
    kept = []
    for o, length, window_length in zip(origin, picture, window):
        extent = window_length / scale
        kept.append((length - extent) / 2 if extent >= length
                    else min(max(o, 0.0), length - extent))
    return tuple(kept), scale


def whole_picture(picture, window):
    scale = min(window[0] / picture[0], window[1] / picture[1])
    return kept_in_picture((0.0, 0.0), scale, picture, window)


def stepped_scale(scale, inwards, smallest):
    """The scale after one wheel step: by 1.25 below 1:1 but never past 1,
    along WHOLE_SCALES from 1:1 on, within the whole picture and 32."""
    if inwards:
        new = min(scale * ZOOM_PER_STEP, 1) if scale < 1 else \
            min((s for s in WHOLE_SCALES if s > scale), default=LARGEST_ZOOM)
    else:
        new = scale / ZOOM_PER_STEP if scale <= 1 else \
            max((s for s in WHOLE_SCALES if s < scale), default=1)
    return min(max(new, smallest), max(LARGEST_ZOOM, smallest))


def zoomed(region, picture, window, at, steps):
    """`steps` wheel steps about window pixel `at`, one after another, each
    keeping the point at its centre and the region on the picture."""
    smallest = whole_picture(picture, window)[1]
    for _ in range(abs(steps)):
        origin, scale = region
        new = stepped_scale(scale, steps > 0, smallest)
        held = [o + (a + 0.5) / scale for o, a in zip(origin, at)]
        region = kept_in_picture(tuple(h - (a + 0.5) / new for h, a in zip(held, at)), new,
                                 picture, window)
    return region


def panned(region, picture, window, drag):
    origin, scale = region
    return kept_in_picture(tuple(o - d / scale for o, d in zip(origin, drag)), scale,
                           picture, window)


# The running sums of the views that shown_region reduced last, each kept
# with its view, newest last, within RUNNING_SUMS_BYTES: four views of 12
# megapixels. A larger view's sums alone would pass a gigabyte, so its
# blocks are summed one by one instead.
_running_sums = []
RUNNING_SUMS_BYTES = 3 * GIB // 2
MOST_PIXELS_WITH_RUNNING_SUMS = 12_500_000


def non_black(view):
    """1 where a pixel of `view` is not black, else 0."""
    return ((view[..., 0] | view[..., 1] | view[..., 2]) > 0).astype(np.uint8)


def running_sums(view, edges):
    """`view`'s sums over every block from its top left corner, one row and
    column more than it: the channels and, for `edges`, a count of non-black
    pixels beside them; as float64, exact for any picture. The oldest kept
    go first, so that no more than the budget is ever held."""
    for kept, kept_edges, sums in _running_sums:
        if kept is view and kept_edges == edges:
            return sums
    rows, columns = view.shape[:2]
    size = (rows + 1) * (columns + 1) * (4 if edges else 3) * 8
    while _running_sums and sum(kept.nbytes for *_, kept in _running_sums) + size > \
            RUNNING_SUMS_BYTES:
        del _running_sums[0]
    pixels = np.dstack([view, non_black(view)]) if edges else view
    sums = cv2.integral(pixels, sdepth=cv2.CV_64F)
    _running_sums.append((view, edges, sums))
    return sums


def block_sums(view, edges, row_starts, row_ends, column_starts, column_ends):
    """The sums of the channels over each block of `view` from a row start to
    its end by a column start to its end, with the count of non-black pixels
    beside them for `edges`; the blocks tile one part of the view."""
    if view.shape[0] * view.shape[1] <= MOST_PIXELS_WITH_RUNNING_SUMS:
        sums = running_sums(view, edges)

        def corners(r, c):
            return sums[np.ix_(r, c)]

        return (corners(row_ends, column_ends) - corners(row_starts, column_ends) -
                corners(row_ends, column_starts) + corners(row_starts, column_starts)
                ).astype(np.int64)
    block = view[row_starts[0]:row_ends[-1], column_starts[0]:column_ends[-1]]

    # A run of rows sums in 32 bits, exactly for fewer than 16 million rows,
    # and several times faster than in 64; run by run, as numpy's reduceat
    # over rows is a hundred times slower.
    def summed(pixels):
        runs = np.empty((len(row_starts),) + pixels.shape[1:], np.uint32)
        for run, start, end in zip(runs, row_starts - row_starts[0], row_ends - row_starts[0]):
            np.sum(pixels[start:end], axis=0, dtype=np.uint32, out=run)
        return np.add.reduceat(runs, column_starts - column_starts[0], axis=1, dtype=np.int64)

    totals = summed(block)
    return np.dstack([totals, summed(non_black(block))]) if edges else totals


def shown_region(view, region, window, edges=False):
    """The window's image of `view`: at a scale of 1 or more the pixel under
    each window pixel's centre; below, the rounded mean of the pixels whose
    centres fall in each window pixel, only the non-black ones for `edges`."""
    (ox, oy), scale = region
    width, height = window
    rows, columns = view.shape[:2]
    shown = np.zeros((height, width, 3), np.uint8)
    if scale >= 1:
        i = np.floor(ox + (np.arange(width) + 0.5) / scale).astype(np.int64)
        j = np.floor(oy + (np.arange(height) + 0.5) / scale).astype(np.int64)
        inside = (j >= 0) & (j < rows), (i >= 0) & (i < columns)
        shown[np.ix_(*inside)] = view[np.ix_(j[inside[0]], i[inside[1]])]
        return shown
    u = np.floor((np.arange(columns) + 0.5 - ox) * scale).astype(np.int64)
    v = np.floor((np.arange(rows) + 0.5 - oy) * scale).astype(np.int64)
    # u and v grow with the column and the row, so the pixels of one window
    # pixel are a block of the view: a run of equal v by a run of equal u.
    columns_in = np.flatnonzero((u >= 0) & (u < width))
    rows_in = np.flatnonzero((v >= 0) & (v < height))
    if not len(columns_in) or not len(rows_in):
        return shown
    row_starts = rows_in[np.flatnonzero(np.diff(v[rows_in], prepend=-1))]
    column_starts = columns_in[np.flatnonzero(np.diff(u[columns_in], prepend=-1))]
    row_ends = np.append(row_starts[1:], rows_in[-1] + 1)
    column_ends = np.append(column_starts[1:], columns_in[-1] + 1)
    blocks = np.outer(row_ends - row_starts, column_ends - column_starts)[..., None]
    totals = block_sums(view, edges, row_starts, row_ends, column_starts, column_ends)
    # Black pixels add nothing to the sums, so for `edges` only the counts
    # differ: those of the non-black pixels, summed beside the channels.
    totals, counts = (totals[..., :3], totals[..., 3:]) if edges else (totals, blocks)
    means = np.where(counts > 0, (totals + counts // 2) // np.maximum(counts, 1), 0)
    shown[np.ix_(v[row_starts], u[column_starts])] = means
    return shown


def cpu_time(pid):
    """The processor time that process `pid` has used, in clock ticks; None
    once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rpartition(")")[2].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])  # user and system time


def cpu_time_stays(pid, seconds):
    """Whether process `pid` uses no processor time over the next `seconds`,
    as while it waits."""
    before = cpu_time(pid)
    time.sleep(seconds)
    return cpu_time(pid) == before


def wait_until(condition, timeout=20, interval=0.2):
    """Polls `condition` until it holds or `timeout` seconds pass; returns its last value."""
    deadline = time.monotonic() + timeout
    while not (held := condition()) and time.monotonic() < deadline:
        time.sleep(interval)
    return held


# ---- A private X server ----

class XServer:
    """Xvfb on a free display number, with the tools that drive it. It does
    not reset when its last client leaves, so a program started right after
    another has ended finds it ready."""

    def __init__(self, width=3400, height=2100):
        read_end, write_end = os.pipe()
        self.process = stopped_at_exit(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        number = b""
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], 20)
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        except BaseException:
            stop(self.process)
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.size = (width, height)
        self.connection = Xlib.display.Display(self.display)  # the test's own
        self.pointer_away()

    def close(self):
        self.connection.close()
        stop(self.process)

    def pointer_away(self):
        """Moves the pointer to the screen's far corner, off the program's
        windows, which open at the top left."""
        self.tool("xdotool", "mousemove", str(self.size[0] - 1), str(self.size[1] - 1))

    def caption(self, window):
        """What the window's title bar reads (_NET_WM_NAME)."""
        said = self.tool("xprop", "-id", window, "_NET_WM_NAME").partition(" = ")[2].strip()
        return said[1:-1].replace('\\"', '"') if said.startswith('"') else ""

    def env(self, **extra):
        return base_environment(DISPLAY=self.display, **extra)

    def tool(self, *args):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                              timeout=20).stdout

    def window_named(self, title, pid=None):
        """The id of the mapped window whose title is exactly `title`, or
        `title` and the pointer's readout after it, or None; of process
        `pid` alone where one is given."""
        owner = ["--pid", str(pid)] if pid else []
        # xdotool matches a POSIX extended regular expression, with every
        # condition given (--all), not any one of them.
        start = "^" + "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in title)
        for window in self.tool("xdotool", "search", "--all", "--onlyvisible", *owner,
                                "--name", start).split():
            name = self.tool("xdotool", "getwindowname", window).rstrip("\n")
            if name == title or name.startswith(title + "  "):
                return window
        return None

    def wait_for_windows(self, titles, timeout=20, pid=None):
        """The windows named `titles`, of process `pid` alone where one is
        given, such as a program that starts while the windows of the one
        before it may not have gone yet."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = {title: self.window_named(title, pid) for title in titles}
            if all(found.values()):
                return found
            time.sleep(0.2)
        raise AssertionError(f"windows did not open: {found}")

    def geometry(self, window):
        values = {}
        for line in self.tool("xdotool", "getwindowgeometry", "--shell", window).split():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.isdigit() else value
        return values

    def click_slider(self, window):
        """Clicks near the right end of the slider along the window's bottom,
        which gives it the keyboard."""
        size = self.geometry(window)
        self.tool("xdotool", "mousemove", "--window", window, str(size["WIDTH"] - 30),
                  str(size["HEIGHT"] - 12), "click", "1")

    def frame(self, window):
        """(left, top, width, height) of the window with the frame that the
        window manager drew around it."""
        info = self.tool("xwininfo", "-id", window)
        value = {key.strip(): int(number) for key, _, number in
                 (line.partition(":") for line in info.splitlines())
                 if number.strip().lstrip("-").isdigit()}
        extents = self.tool("xprop", "-id", window, "_NET_FRAME_EXTENTS").partition("=")[2]
        left, right, top, bottom = (int(n) for n in extents.split(",")) if extents else (0,) * 4
        return (value["Absolute upper-left X"] - left, value["Absolute upper-left Y"] - top,
                value["Width"] + left + right, value["Height"] + top + bottom)

    def icons(self, window):
        """The window's icons, _NET_WM_ICON, as BGR arrays by their width."""
        values = self.tool("xprop", "-len", "4000000", "-notype", "-id", window, "32c",
                           "_NET_WM_ICON")
        numbers = [int(n) for n in values.partition("=")[2].replace(",", " ").split()]
        icons = {}
        while len(numbers) >= 2:
            width, height = numbers[:2]
            argb = np.array(numbers[2:2 + width * height], np.uint32).reshape(height, width)
            icons[width] = np.dstack([(argb >> shift) & 0xFF for shift in (0, 8, 16)]) \
                .astype(np.uint8)
            numbers = numbers[2 + width * height:]
        return icons

    def capture(self, window):
        """The window's pixels (or the screen's, for "root") as a BGR array,
        or None once the window is gone: the part of it on the screen and
        inside its parents, as ImageMagick's import gives it. Read over a
        connection of the test's own, which costs a tenth of the processor
        time of starting import."""
        connection = self.connection
        root = connection.screen().root
        target = root if window == "root" else \
            connection.create_resource_object("window", int(window, 0))
        for _ in range(10):
            try:
                left, top, right, bottom = self.visible_part(target, root)
                if right <= left or bottom <= top:
                    return None
                image = target.get_image(left, top, right - left, bottom - top, X.ZPixmap,
                                         0xFFFFFFFF)
                break
            except Xlib.error.XError:
                # Gone, or sized or framed anew between the requests, as
                # while a window manager restores a maximised window.
                try:
                    target.get_geometry()
                except Xlib.error.XError:
                    return None
            time.sleep(0.1)
        else:
            return None
        # Xvfb's 24-bit screen holds a pixel in 32 bits, blue first.
        assert image.depth == 24 and connection.display.info.image_byte_order == X.LSBFirst
        pixels = np.frombuffer(image.data, np.uint8).reshape(bottom - top, right - left, 4)
        return np.ascontiguousarray(pixels[..., :3])

    @staticmethod
    def visible_part(target, root):
        """(left, top, right, bottom) of the window that its parents, up to
        the screen, leave visible, in its own pixels."""
        origin = at = root.translate_coords(target, 0, 0)
        left, top, right, bottom = -math.inf, -math.inf, math.inf, math.inf
        node = target
        while True:
            size = node.get_geometry()
            left, top = max(left, at.x), max(top, at.y)
            right, bottom = min(right, at.x + size.width), min(bottom, at.y + size.height)
            if node.id == root.id:
                return left - origin.x, top - origin.y, right - origin.x, bottom - origin.y
            node = node.query_tree().parent
            at = root.translate_coords(node, 0, 0)


class WindowManager:
    """A window manager on the X server `x`: openbox, which cuts a long title
    in its middle, or another `command`, such as icewm, which cuts it at its
    end and frames windows otherwise."""

    def __init__(self, x, command=("openbox",)):
        self.process = stopped_at_exit(subprocess.Popen(
            list(command), env=x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def close(self):
        stop(self.process)


class UnderX:
    """How a test class starts the Linux build on its X server `self.x` and
    gives one of its windows the keyboard; the Windows build's tests
    replace these."""

    command = [PROGRAM]

    def environment(self):
        return self.x.env()

    @staticmethod
    def window_owner(process):
        """The process whose windows are the program's: the last program's
        may still be there as the next one starts."""
        return process.pid

    def focus(self, window):
        self.x.tool("xdotool", "windowfocus", "--sync", window)

    def give_slider_the_keyboard(self, title):
        """Clicks in the groove of the slider of the window `title` in
        `self.windows`, right of its handle: a page up, and the keyboard."""
        self.x.click_slider(self.windows[title])

    def press_keys(self, title, *keys, delay=50):
        """Presses `keys` (xdotool's names) in the window `title`, one each
        `delay` milliseconds."""
        self.x.tool("xdotool", "key", "--window", self.windows[title], "--delay", str(delay),
                    *keys)

    def move_slider(self, title, key):
        """Moves the slider of the window `title` to an end: gives it the
        keyboard, then presses `key`, End or Home."""
        self.give_slider_the_keyboard(title)
        self.press_keys(title, key)


def found_at(capture, expected):
    """Where `expected` appears in `capture` pixel for pixel, or None."""
    if capture is None or capture.shape[0] < expected.shape[0] or \
            capture.shape[1] < expected.shape[1]:
        return None
    scores = cv2.matchTemplate(capture.astype(np.float32), expected.astype(np.float32),
                               cv2.TM_SQDIFF)
    _, _, (x, y), _ = cv2.minMaxLoc(scores)
    h, w = expected.shape[:2]
    return (x, y) if np.array_equal(capture[y:y + h, x:x + w], expected) else None


def shown_picture_sizes(window, picture):
    """The sizes that a window of size `window`, as wide as the picture it
    shows, with nothing beside it and perhaps a line or two below it, may
    show a picture of size `picture` at: its own, or that reduced, keeping
    its aspect ratio to the pixel."""
    (width, height), (picture_width, picture_height) = window, picture
    if width == picture_width:
        return [(width, picture_height)] if picture_height <= height else []
    heights = range(picture_height * width // picture_width,
                    picture_height * (width + 1) // picture_width + 1)
    return [(width, h) for h in heights if 0 < h <= height]


def read_text(image, alphabet, wanted=lambda reading: False):
    """The readings of the line of text in `image`, dark on light, by
    tesseract, without their whitespace, which it reads unreliably. The
    line is read with its words set apart (in a small font it reads a
    letter right before a digit, "B 7", as one more digit) and as it is (a
    narrow digit alone, such as a last "1", it may read as "/" once set
    apart), each at three enlargements, each of which misreads some other
    character now and then: a line whose text is not there gives none of
    them. The readings stop at the first for which `wanted` holds. Only the
    characters that `alphabet` holds are read. Plain rows above and below
    the text, such as a frame's border, are left out."""
    gray = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
    varied = np.flatnonzero(gray.max(axis=1).astype(int) - gray.min(axis=1) > 32)
    if varied.size:
        gray = gray[varied[0]:varied[-1] + 1]
    background = int(np.median(gray))
    inked = np.flatnonzero((gray < (int(gray.max()) + int(gray.min())) // 2).any(axis=0))
    words = []  # column spans, split where 3 columns or more carry no ink
    for column in inked:
        if words and column - words[-1][1] < 3:
            words[-1][1] = column + 1
        else:
            words.append([column, column + 1])
    space = np.full((gray.shape[0], 8), background, np.uint8)
    spaced = np.hstack([space] + [part for start, end in words
                                  for part in (gray[:, start:end], space)])
    spaced = cv2.copyMakeBorder(spaced, 6, 6, 0, 0, cv2.BORDER_CONSTANT, value=background)
    as_it_is = cv2.copyMakeBorder(gray, 6, 6, 8, 8, cv2.BORDER_CONSTANT, value=background)
    readings = set()
    # One thread: tesseract's threads wait actively for each other, and on
    # busy cores a line can take them a minute.
    one_thread = dict(os.environ, OMP_THREAD_LIMIT="1")
    for line, scale in itertools.product((spaced, as_it_is), (3, 4, 5)):
        enlarged = cv2.resize(line, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC)
        read = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "7", "-c",
                               "tessedit_char_whitelist=" + alphabet],
                              input=cv2.imencode(".png", enlarged)[1].tobytes(),
                              capture_output=True, env=one_thread, timeout=60).stdout.decode()
        reading = "".join(read.split())
        readings.add(reading)
        if wanted(reading):
            break
    return readings


def shows_exactly(capture, expected):
    """Whether `expected` appears in `capture` pixel for pixel."""
    return found_at(capture, expected) is not None


# ---- The program on a pseudo-terminal ----

class TerminalRun:
    """edgescope with its standard output on a pseudo-terminal."""

    def __init__(self, folder, env, stderr_too=False, stderr=subprocess.PIPE, job=False):
        """With `stderr_too`, standard error goes to the same terminal;
        otherwise to `stderr`, a pipe read at exit unless a file is given.
        With `job`, the program is a job of this process's session, which a
        stop signal stops, as a shell's job is."""
        self.primary, secondary = pty.openpty()
        self.process = subprocess.Popen([PROGRAM], cwd=folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=secondary,
                                        stderr=secondary if stderr_too else stderr,
                                        **({"process_group": 0} if job
                                           else {"start_new_session": True}))
        os.close(secondary)
        self.output = b""

    def read_for(self, seconds):
        """Collects what the terminal shows for `seconds`, or until it has no
        writer left; returns whether it still has one."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.primary], [], [], 0.1)
            chunk = b""
            if ready:
                try:
                    chunk = os.read(self.primary, 4096)
                except OSError:  # every writer has gone
                    pass
            self.output += chunk
            if not chunk and self.process.poll() is not None:
                return False
        return True

    def read_until_exit(self, timeout=20):
        """Collects the output until the program exits; returns its status."""
        deadline = time.monotonic() + timeout
        self.read_for(timeout)
        status = self.process.wait(max(0.1, deadline - time.monotonic()))
        if self.process.stderr:
            self.stderr = self.process.stderr.read()
            self.process.stderr.close()
        os.close(self.primary)
        return status

    def kill(self, signal_number=signal.SIGKILL):
        if self.process.poll() is None:
            self.process.send_signal(signal_number)


def have(*commands):
    return all(shutil.which(command) for command in commands)
