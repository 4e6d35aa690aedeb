"""How far the program lags behind input faster than it renders, and what it
costs while it waits, with a 6000x4000 picture under Xvfb and openbox.

    interaction_bench.py [--runs=N]

For each run, in a row:
- slider: from the last of 2 s of Right presses on the Canny slider (30 a
  second, as a held key repeats) to the window showing the last level
  exactly, in renders of that view: the time from one press to its level
  shown, measured the same way in the same run;
- wheel: from the last of 201 alternating wheel notches over the picture's
  window to the windows showing the region they ask, in redraws of the
  four: the time from one notch to its region shown;
- idle: over 10 s with no input, the program's share of a core and its
  wake-ups a second (context switches of all its threads, from /proc).
Each "shown" is polled by capturing the window, so both sides of a ratio
carry the same polling delay.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import (CANNY_TITLE, PROGRAM, SCHARR_TITLE, SOURCE_TITLE, TITLES,  # noqa: E402
                     WindowManager, XServer, canny_view, found_at, photo_like_picture,
                     picture_folder, scharr_view, shown_region, whole_picture, zoomed)

import cv2  # noqa: E402

PICTURE = (6000, 4000)
KEY_RATE = 30  # presses a second
HOLD_SECONDS = 2
NOTCHES = 200
IDLE_SECONDS = 10


def shown_at(x, window, expected, timeout=120):
    """Seconds until the window shows `expected` pixel for pixel."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if found_at(x.capture(window), expected) is not None:
            return time.monotonic() - start
    raise RuntimeError("the window never showed what was expected")


def cpu_and_switches(pid):
    """CPU seconds and context switches of all the process's threads."""
    ticks = switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks += int(fields[11]) + int(fields[12])
        with open(f"/proc/{pid}/task/{task}/status") as status:
            switches += sum(int(line.split()[1]) for line in status
                            if line.split(":")[0] in ("voluntary_ctxt_switches",
                                                      "nonvoluntary_ctxt_switches"))
    return ticks / os.sysconf("SC_CLK_TCK"), switches


def one_run(x, folder, source):
    process = subprocess.Popen([PROGRAM], cwd=folder, env=x.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        windows = x.wait_for_windows(TITLES, timeout=120)
        size = x.capture(windows[SOURCE_TITLE]).shape[1::-1]
        start = whole_picture(PICTURE, size)
        presses = KEY_RATE * HOLD_SECONDS
        at = (size[0] // 2, size[1] // 2)
        stepped = zoomed(start, PICTURE, size, at, 1)
        expected = {level: shown_region(canny_view(source, level), start, size, edges=True)
                    for level in (0, 1, 1 + presses)}
        scharr = scharr_view(source)
        expected.update(start=shown_region(scharr, start, size),
                        stepped=shown_region(scharr, stepped, size))
        shown_at(x, windows[SCHARR_TITLE], expected["start"])

        # Idle first, while nothing has been asked.
        x.pointer_away()
        time.sleep(1)
        cpu_before, switches_before = cpu_and_switches(process.pid)
        time.sleep(IDLE_SECONDS)
        cpu_after, switches_after = cpu_and_switches(process.pid)
        idle = ((cpu_after - cpu_before) / IDLE_SECONDS,
                (switches_after - switches_before) / IDLE_SECONDS)

        canny = windows[CANNY_TITLE]
        x.click_slider(canny)
        x.tool("xdotool", "key", "--window", canny, "Home")
        shown_at(x, canny, expected[0])
        sent = time.monotonic()
        x.tool("xdotool", "key", "--window", canny, "Right")
        shown_at(x, canny, expected[1])
        one_render = time.monotonic() - sent
        x.tool("xdotool", "key", "--window", canny, "--repeat", str(presses), "--delay",
               str(1000 // KEY_RATE), "Right")
        slider = shown_at(x, canny, expected[1 + presses]) / one_render

        # The wheel over the picture's window, in its middle; the Scharr
        # window is the last that a redraw draws.
        # The pointer leaves right after, taking its marks along.
        move = ["mousemove", "--window", windows[SOURCE_TITLE], str(at[0]), str(at[1])]
        away = ["mousemove", str(x.size[0] - 1), str(x.size[1] - 1)]
        sent = time.monotonic()
        x.tool("xdotool", *move, "click", "4", *away)
        shown_at(x, windows[SCHARR_TITLE], expected["stepped"])
        one_redraw = time.monotonic() - sent
        # Out, in, ... out: back at the start.
        notches = []
        for n in range(NOTCHES + 1):
            button = "5" if n % 2 == 0 else "4"
            notches += ["mousedown", button, "mouseup", button]
        x.tool("xdotool", *move, *notches, *away)
        wheel = shown_at(x, windows[SCHARR_TITLE], expected["start"]) / one_redraw
        x.pointer_away()
        return slider, wheel, idle
    finally:
        process.kill()
        process.wait()


def spread(values, digits=2):
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def main():
    runs = 3
    for argument in sys.argv[1:]:
        if argument.startswith("--runs="):
            runs = int(argument.split("=", 1)[1])
    folder = picture_folder(photo_like_picture(*PICTURE))
    source = cv2.imread(os.path.join(folder, "1.jpg"), cv2.IMREAD_COLOR)
    x = XServer(1920, 1080)
    manager = WindowManager(x)
    try:
        results = [one_run(x, folder, source) for _ in range(runs)]
    finally:
        manager.close()
        x.close()
    slider = [r[0] for r in results]
    wheel = [r[1] for r in results]
    cpu = [100 * r[2][0] for r in results]
    wakeups = [r[2][1] for r in results]
    print(f"{PICTURE[0]}x{PICTURE[1]}, {os.cpu_count()} cores seen, "
          f"{len(os.sched_getaffinity(0))} usable, {runs} runs in a row:")
    print(f"  slider, after {KEY_RATE * HOLD_SECONDS} presses: {spread(slider)} renders")
    print(f"  wheel, after {NOTCHES} notches: {spread(wheel)} redraws")
    print(f"  idle: {spread(cpu, 2)} % of a core, {spread(wakeups, 1)} wake-ups a second")
    return 0 if max(slider) <= 2 and max(wheel) <= 2 and max(cpu) < 0.5 and \
        max(wakeups) < 50 else 1


if __name__ == "__main__":
    sys.exit(main())
