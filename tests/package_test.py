"""The Debian package: its files, its control fields, what lintian says of
it, and, as root, a real install with apt, a first run and a removal."""

import os
import re
import subprocess
import unittest

from harness import (ICONS, ICON_SIZES, PROJECT_VERSION, SOURCE_TITLE, TITLES, XServer, have,
                     temporary_folder)

BUILD = os.environ.get("BUILD_PACKAGE", "")

FILES = {
    "/usr/bin/edgescope",
    "/usr/share/doc/edgescope/README.md",
    "/usr/share/doc/edgescope/changelog.gz",
    "/usr/share/doc/edgescope/copyright",
    "/usr/share/edgescope/examples/1.jpg",
    "/usr/share/man/man1/edgescope.1.gz",
    "/usr/share/applications/org.edgescope.edgescope.desktop",
    "/usr/share/metainfo/org.edgescope.edgescope.metainfo.xml",
} | {f"/usr/share/icons/hicolor/{n}x{n}/apps/edgescope.png" for n in ICON_SIZES}

# Informational tags that remain, each explained in the README.
ACCEPTED_TAGS = {"binary-has-unneeded-section"}


def desktop_entry(path):
    """The keys of a desktop entry's [Desktop Entry] group."""
    with open(path) as file:
        return dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)


def installed(package):
    """Whether dpkg holds `package` installed, or part of it, beyond its settings."""
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                            capture_output=True, text=True).stdout.split()
    return bool(status) and status[-1] not in ("not-installed", "config-files")


def build_package(folder):
    subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", folder],
                   check=True, capture_output=True, timeout=300)
    return os.path.join(folder, f"edgescope_{PROJECT_VERSION}_amd64.deb")


@unittest.skipUnless(os.path.isfile(os.path.join(BUILD, "CPackConfig.cmake")),
                     "needs the package build (./setup package)")
class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = build_package(temporary_folder("edgescope-deb-"))

    def dpkg_deb(self, *args):
        return subprocess.run(["dpkg-deb", *args, self.deb], check=True, capture_output=True,
                              text=True).stdout

    def test_files(self):
        listed = set()
        for line in self.dpkg_deb("--contents").splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                listed.add(path.lstrip("."))
                self.assertEqual(mode, "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--", line)
        self.assertEqual(listed, FILES)

    def test_control_fields(self):
        fields = dict(re.findall(r"^(\S+): (.*)$", self.dpkg_deb("--field"), re.M))
        self.assertEqual(fields["Package"], "edgescope")
        self.assertEqual(fields["Version"], PROJECT_VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Section"], "graphics")
        self.assertEqual(fields["Recommends"], "fonts-wqy-microhei")
        self.assertEqual(fields["Suggests"], "qtwayland5")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertIn("edge", fields["Description"])
        # Computed from the program's libraries, with their versions.
        depends = fields["Depends"]
        for library in ("libc6 (>=", "libopencv-core406 (>=", "libopencv-highgui406 (>=",
                        "libqt5widgets5 (>=", "libxcb1"):
            self.assertIn(library, depends)

    def extract(self):
        """The package's files, unpacked into a new folder."""
        folder = temporary_folder("edgescope-deb-files-")
        subprocess.run(["dpkg-deb", "--extract", self.deb, folder], check=True)
        return folder

    @unittest.skipUnless(have("desktop-file-validate", "appstreamcli"),
                         "needs desktop-file-utils and appstream")
    def test_the_menu_entry_icon_and_metainfo_pass_their_validators(self):
        files = self.extract()
        entry = os.path.join(files, "usr/share/applications/org.edgescope.edgescope.desktop")
        for command in (["desktop-file-validate", entry],
                        ["appstreamcli", "validate", "--no-net", "--pedantic", os.path.join(
                            files, "usr/share/metainfo/org.edgescope.edgescope.metainfo.xml")]):
            with self.subTest(command[0]):
                run = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                said = (run.stdout + run.stderr).replace("✔ Validation was successful.", "")
                self.assertEqual(said.strip(), "")
        fields = desktop_entry(entry)
        self.assertEqual(fields["Terminal"], "true")
        self.assertEqual(fields["Path"], "/usr/share/edgescope/examples")
        self.assertEqual(fields["Icon"], "edgescope")
        for size in ICON_SIZES:
            with open(os.path.join(files, f"usr/share/icons/hicolor/{size}x{size}/apps/"
                                          "edgescope.png"), "rb") as icon, \
                    open(os.path.join(ICONS, f"edgescope-{size}.png"), "rb") as drawn:
                self.assertEqual(icon.read(), drawn.read(), f"{size} px")

    @unittest.skipUnless(have("lintian"), "needs lintian")
    def test_lintian_finds_no_error_and_no_warning(self):
        run = subprocess.run(["lintian", "--info", "--display-info", "--pedantic", self.deb],
                             capture_output=True, text=True, timeout=300)
        tags = re.findall(r"^([EWIPX]): edgescope: (\S+)", run.stdout, re.M)
        self.assertEqual([tag for level, tag in tags if level in "EW"], [], run.stdout)
        self.assertLessEqual({tag for _, tag in tags}, ACCEPTED_TAGS, run.stdout)

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0,
                         "installing with apt needs root; run ./test as root to try it")
    @unittest.skipUnless(have("apt-get", "Xvfb", "xdotool", "man"), "needs apt, Xvfb and man")
    def test_installs_runs_and_removes_with_apt(self):
        if installed("edgescope"):
            self.skipTest("an edgescope is installed already; this test leaves it as it is")

        def apt(*args):
            # Waits for another apt, such as a fresh machine's unattended upgrades.
            return subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600", *args],
                                  capture_output=True, timeout=1200,
                                  env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))

        installing = apt("install", self.deb)
        self.addCleanup(lambda: installed("edgescope") and apt("remove", "edgescope"))
        self.assertEqual(installing.returncode, 0, installing.stderr)
        for path in FILES:
            self.assertTrue(os.path.isfile(path), path)
        self.assertEqual(subprocess.run(["man", "-w", "edgescope"], capture_output=True,
                                        text=True).stdout.strip(),
                         "/usr/share/man/man1/edgescope.1.gz")

        # Started as the desktop starts it from its menu entry.
        entry = desktop_entry("/usr/share/applications/org.edgescope.edgescope.desktop")
        x = XServer(width=1920, height=1080)
        self.addCleanup(x.close)
        process = subprocess.Popen(entry["Exec"].split(), cwd=entry["Path"],
                                   env=x.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            x.wait_for_windows(TITLES)
            x.tool("xdotool", "windowfocus", "--sync", x.window_named(SOURCE_TITLE))
            x.tool("xdotool", "key", "q")
            self.assertEqual(process.wait(10), 0)
        finally:
            if process.poll() is None:
                process.kill()
            _, stderr = process.communicate()
        self.assertEqual(stderr, b"")

        removing = apt("remove", "edgescope")
        self.assertEqual(removing.returncode, 0, removing.stderr)
        self.assertFalse(installed("edgescope"))
        for path in FILES | {"/usr/share/doc/edgescope", "/usr/share/edgescope"}:
            self.assertFalse(os.path.exists(path), path)


if __name__ == "__main__":
    unittest.main()
