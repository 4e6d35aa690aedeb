"""The Windows build as a finished Windows program, under wine: the
resources in edgescope.exe, the slider labels on a western Windows, and the
2x2 grid at 96 and 192 DPI with the frames Windows draws."""

import os
import re
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import cv2
import numpy as np

import windows_test
import wine
from harness import (EXAMPLES, ICON_SIZES, PROJECT_VERSION, ROOT, SOURCE_TITLE, TITLES,
                     WindowManager, XServer, have, photo_like_picture, picture_folder)

LABEL = "参数值："


def debian_copyright():
    """The copyright line of the Debian package's copyright file, for its own files."""
    with open(os.path.join(ROOT, "packaging", "copyright")) as file:
        return re.search(r"Files: \*\nCopyright: (.*)\n", file.read()).group(1)


def resource(kind):
    """The raw bytes of the exe's first resource of type `kind`."""
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", wine.PROGRAM],
                          capture_output=True, check=True).stdout


def version_strings(block):
    """The StringFileInfo values of a VERSIONINFO resource, by name."""
    text = block.decode("utf-16-le", errors="replace")
    names = ("CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
             "OriginalFilename", "ProductName", "ProductVersion")
    return {name: value for name, value in re.findall(
        r"(" + "|".join(names) + r")\x00+([^\x00]+)\x00", text)}


# The COFF machine types, by the manifest's name of the processor.
MACHINES = {"amd64": 0x8664, "x86": wine.X86_MACHINE}
LARGE_ADDRESS_AWARE = 0x20


@unittest.skipUnless(have("wrestool"), "needs icoutils")
class Resources(unittest.TestCase):
    def test_the_manifest_names_the_exes_processor_and_x86_may_use_4_gib(self):
        manifest = ElementTree.fromstring(resource(24))
        (identity,) = [element.attrib for element in manifest
                       if element.tag.endswith("assemblyIdentity")]
        machine, characteristics = wine.pe_header()
        self.assertEqual(MACHINES[identity["processorArchitecture"]], machine)
        if machine == MACHINES["x86"]:
            self.assertTrue(characteristics & LARGE_ADDRESS_AWARE, hex(characteristics))

    def test_the_exe_holds_a_manifest_an_icon_group_and_its_version(self):
        listed = subprocess.run(["wrestool", "-l", wine.PROGRAM], capture_output=True,
                                text=True, check=True).stdout
        for kind in ("3", "14", "16", "24"):
            self.assertIn(f"--type={kind} ", listed, f"resource type {kind}")

    def test_the_manifest_declares_dpi_awareness_controls_systems_and_utf8(self):
        manifest = ElementTree.fromstring(resource(24))
        settings = {element.tag.rpartition("}")[2]: element.text.strip()
                    for element in manifest.iter() if element.text and element.text.strip()}
        self.assertEqual(settings["dpiAwareness"], "PerMonitorV2")
        self.assertEqual(settings["dpiAware"], "true/pm")
        self.assertEqual(settings["activeCodePage"], "UTF-8")
        dependencies = [element.attrib for element in manifest.iter()
                        if element.tag.endswith("assemblyIdentity")
                        and element.attrib.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([d["version"] for d in dependencies], ["6.0.0.0"])
        systems = {element.attrib["Id"] for element in manifest.iter()
                   if element.tag.endswith("supportedOS")}
        self.assertEqual(systems, {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                   "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                                   "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})

    def test_the_version_resource_carries_the_projects_version(self):
        strings = version_strings(resource(16))
        version = PROJECT_VERSION
        self.assertEqual(strings["FileVersion"], version)
        self.assertEqual(strings["ProductVersion"], version)
        self.assertEqual(strings["ProductName"], "edgescope")
        self.assertEqual(strings["OriginalFilename"], "edgescope.exe")
        self.assertIn("edge", strings["FileDescription"])
        self.assertTrue(strings["LegalCopyright"].endswith(debian_copyright()),
                        strings["LegalCopyright"])

    def test_the_icon_has_every_size_from_16_to_256(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["wrestool", "-x", "--type=14", f"--output={folder}", wine.PROGRAM],
                           check=True, capture_output=True)
            (icon,) = os.listdir(folder)
            sizes = subprocess.run(["identify", "-format", "%w %h\n", os.path.join(folder, icon)],
                                   capture_output=True, text=True, check=True).stdout.split("\n")
        self.assertEqual(sorted({line for line in sizes if line}, key=lambda s: int(s.split()[0])),
                         [f"{n} {n}" for n in ICON_SIZES])


def western_environment(x):
    """A user's environment on an English Windows: code page 1252 without the manifest."""
    return wine.environment(x, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8",
                            LOCPATH=wine.locales("en_US"))


@unittest.skipUnless(have("Xvfb", "openbox", "xprop"),
                     "needs Xvfb, openbox and x11-utils")
class Desktop(unittest.TestCase):
    """The slider labels as a zh_CN and an en_US user see them."""

    @classmethod
    def setUpClass(cls):
        cls.x = XServer(1920, 1080)
        cls.manager = WindowManager(cls.x)
        cls.labels = {}
        for locale, environment in (("zh_CN", wine.environment),
                                    ("en_US", western_environment)):
            env = environment(cls.x)
            process = subprocess.Popen([*wine.WINE, wine.PROGRAM], cwd=EXAMPLES, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                windows = cls.x.wait_for_windows(TITLES, timeout=60)
                cls.labels[locale] = cls.settled_labels(env, windows)
            finally:
                process.kill()
                process.wait()
                wine.end_wineserver()

    @classmethod
    def settled_labels(cls, env, windows, timeout=60):
        """The slider labels' texts and pixels, once the windows are placed
        (no two overlap, as before the program tiles them; a slow machine may
        pause there for longer than between two looks) and drawn: the same
        in two looks in a row."""
        def placed():
            boxes = []
            for window in windows.values():
                size = cls.x.geometry(window)
                boxes.append((size["X"], size["Y"], size["X"] + size["WIDTH"],
                              size["Y"] + size["HEIGHT"]))
            return not any(a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
                           for i, a in enumerate(boxes) for b in boxes[i + 1:])

        def look():
            # By their texts: the probe finds the windows in their stacking
            # order, which differs from one start to the next.
            screen = cls.capture_screen()
            return sorted(((text, screen[top:bottom, left:right])
                           for kind, text, (left, top, right, bottom) in wine.probe(env)
                           if kind == "label"), key=lambda label: label[0])

        def same(one, other):
            return len(one) == len(other) and all(
                a == c and np.array_equal(b, d) for (a, b), (c, d) in zip(one, other))

        deadline = time.monotonic() + timeout
        labels = look()
        while time.monotonic() < deadline:
            time.sleep(0.5)
            previous, labels = labels, look()
            if labels and same(previous, labels) and placed():
                break
        return labels

    @classmethod
    def capture_screen(cls):
        return cls.x.capture("root")

    @classmethod
    def tearDownClass(cls):
        cls.manager.close()
        cls.x.close()

    def test_the_slider_labels_read_back_whole_in_utf16_on_every_locale(self):
        for locale, labels in self.labels.items():
            with self.subTest(locale):
                self.assertEqual(sorted(text for text, _ in labels),
                                 [LABEL + " (001/120)  low 1, high 3",
                                  LABEL + " (1/3)  aperture 3"])

    def test_the_labels_are_drawn_alike_on_every_locale_with_their_glyphs(self):
        """A font without the glyphs draws boxes under en_US only, so the two
        locales' labels would differ."""
        self.assertEqual([len(self.labels[locale]) for locale in ("zh_CN", "en_US")], [2, 2],
                         "two labels in each locale")
        for (text, chinese), (western_text, western) in zip(self.labels["zh_CN"],
                                                            self.labels["en_US"]):
            self.assertEqual(text, western_text)
            self.assertEqual(chinese.shape, western.shape, text)
            self.assertTrue(np.array_equal(chinese, western), "the en_US label differs")
            ink = cv2.cvtColor(western, cv2.COLOR_BGR2GRAY) < 128
            self.assertGreater(ink.sum(), 40, "no text drawn")


def set_registry(key, name, kind, value):
    env = wine.environment()
    command = [*wine.WINE, "reg", "add", key, "/v", name, "/f"]
    if value is not None:
        command += ["/t", kind, "/d", str(value)]
    else:
        command = [*wine.WINE, "reg", "delete", key, "/v", name, "/f"]
    subprocess.run(command, env=env, capture_output=True, timeout=60)
    wine.end_wineserver()


class FramesWindowsDraws(windows_test.Layout):
    """The grid at a DPI, with wine drawing each window's frame itself as
    Windows does, instead of leaving it to the window manager, whose frame
    no Windows program can see: the frames touch."""

    dpi = 96
    origin_slack = 0
    gap_slack = 0

    @classmethod
    def setUpClass(cls):
        wine.make_prefix()
        set_registry(r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", "N")
        set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", cls.dpi)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        set_registry(r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", None)
        set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", 96)

    def check_window_sizes(self, windows, picture_size):
        """The windows hold the frames that wine draws, which grow with the
        DPI, as the room planned beside each picture does: alike."""
        self.check_windows_alike(windows, 2)

    def check_scaled(self, captures, views, size):
        self.skipTest("the captures hold the frames that wine draws beside the pictures")

    def test_a_picture_larger_than_the_screen_is_shown_whole_and_scaled(self):
        """The captures hold the frames that wine draws, a title bar above
        and borders round the picture, so the shown size is not read from
        them: the grid, and windows alike and narrower than the picture."""
        windows, frames = self.open_windows(picture_folder(photo_like_picture(4000, 3000)))
        self.check_grid(frames)
        self.check_window_sizes(windows, None)
        self.assertLess(self.x.geometry(windows[SOURCE_TITLE])["WIDTH"], 4000 / 2)


class FramesWindowsDraws192(FramesWindowsDraws):
    dpi = 192


if __name__ == "__main__":
    unittest.main()
