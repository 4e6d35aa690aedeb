"""The README's two commands on a fresh Debian 12 that holds git alone.

A minimal root is made by mmdebstrap from this machine's own apt sources and
kept as a tarball, keyed by the date of the apt lists; each run unpacks a
pristine copy and puts a clone of the commit under test in it. There, as a
newcomer would, `./run` must install what it needs, build, and open the four
windows on the host's X server (with a window manager), and q must end it
with status 0. Then `./setup test` and `./setup sanitize` must install what
their builds need, and a sanitized process test must pass there, which needs
the sanitizer's symbolizer.

Runs as root only: it mounts and changes root. Everything the root runs is
in a private mount and PID namespace, so its mounts and processes end with
it; the unpacked root is removed afterwards."""

import fcntl
import glob
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import ROOT, SOURCE_TITLE, TITLES, WindowManager, XServer, have

CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or
                     os.path.join(os.path.expanduser("~"), ".cache"), "edgescope")
SUITE = "bookworm"
# What somebody who has just cloned the repository has.
INCLUDED = ("git", "ca-certificates")
# Where the clone goes, and a user's session as the root lacks a login for it.
CLONE = "/root/edgescope"
SESSION = {"HOME": "/root", "USER": "root", "LANG": "C.UTF-8", "TERM": "xterm",
           "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
           # systemd-logind makes this on a real machine; there is no login here.
           "XDG_RUNTIME_DIR": "/run/user/0"}
# A generous bound for a cold install and build on two cores.
STAGE_TIMEOUT = 2400


def debian_sources():
    """This machine's apt entries for Debian 12: (one-line entries, deb822 stanzas)."""
    lines, stanzas = [], []
    one_line = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
    for path in filter(os.path.isfile, one_line):
        with open(path) as file:
            for line in file:
                words = line.split("#", 1)[0].split()
                if words[:1] in (["deb"], ["deb-src"]):
                    suite = [w for w in words[1:] if not w.startswith("[")][1:2]
                    if suite and suite[0].startswith(SUITE):
                        lines.append(line.strip())
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as file:
            for stanza in re.split(r"\n\s*\n", file.read()):
                suites = re.search(r"^Suites:(.*)$", stanza, re.M | re.I)
                enabled = re.search(r"^Enabled:\s*no\s*$", stanza, re.M | re.I) is None
                if suites and enabled and any(s.startswith(SUITE) for s in suites[1].split()):
                    stanzas.append(stanza.strip())
    return lines, stanzas


def mirror_settings():
    """apt's settings for reaching and trusting this machine's mirror: proxies
    and the checks of a release file's dates."""
    dump = subprocess.run(["apt-config", "dump"], capture_output=True, text=True,
                          check=True).stdout
    return [line for line in dump.splitlines() if re.match(
        r'Acquire::(Check-Valid-Until|Check-Date|[a-z]+::Proxy(::\S+)?) "', line)]


def apt_lists_date():
    """The newest Date of this machine's apt release files, as YYYYMMDD."""
    dates = []
    for path in glob.glob("/var/lib/apt/lists/*Release"):
        with open(path, errors="replace") as file:
            found = re.search(r"^Date: (.*)$", file.read(), re.M)
        if found:
            dates.append(time.strptime(found[1].strip(), "%a, %d %b %Y %H:%M:%S %Z"))
    return time.strftime("%Y%m%d", max(dates)) if dates else "undated"


def pristine_root_tarball():
    """The minimal root's tarball, made once for these sources and lists."""
    lines, stanzas = debian_sources()
    settings = mirror_settings()
    recipe = "\n".join([SUITE, "minbase", *INCLUDED, *lines, *stanzas, *settings])
    key = hashlib.sha256(recipe.encode()).hexdigest()[:12]
    os.makedirs(CACHE, exist_ok=True)
    tarball = os.path.join(CACHE, f"fresh-root-{apt_lists_date()}-{key}.tar")
    with open(os.path.join(CACHE, "fresh-root.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(tarball):
            return tarball
        for old in glob.glob(os.path.join(CACHE, "fresh-root-*.tar")):
            os.remove(old)
        with tempfile.TemporaryDirectory(prefix="edgescope-mmdebstrap-") as work:
            mirrors = []
            for name, entries in (("debian.list", lines), ("debian.sources", stanzas)):
                if entries:
                    mirrors.append(os.path.join(work, name))
                    with open(mirrors[-1], "w") as file:
                        file.write("\n\n".join(entries) + "\n")
            options = os.path.join(work, "mirror.conf")
            with open(options, "w") as file:
                file.write("\n".join(settings) + "\n")
            made = subprocess.run(
                ["mmdebstrap", "--quiet", "--format=tar", "--variant=minbase",
                 "--include=" + ",".join(INCLUDED), f"--aptopt={options}", SUITE,
                 tarball + ".part", *mirrors],
                capture_output=True, text=True, timeout=1200)
            if made.returncode != 0:
                raise RuntimeError("mmdebstrap failed:\n" + made.stderr[-4000:])
        os.rename(tarball + ".part", tarball)
    return tarball


class FreshRoot:
    """An unpacked copy of the minimal root, with a clone of the commit under test."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="edgescope-fresh-root-", dir="/var/tmp")
        try:
            self.unpack()
        except BaseException:
            self.remove()
            raise

    def unpack(self):
        subprocess.run(["tar", "-xf", pristine_root_tarball(), "-C", self.path], check=True)
        # A root thrown away after the test need not have dpkg sync each
        # file it writes.
        with open(self.path + "/etc/dpkg/dpkg.cfg.d/unsafe-io", "w") as config:
            config.write("force-unsafe-io\n")
        commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], capture_output=True,
                                text=True, check=True).stdout.strip()
        clone = self.path + CLONE
        subprocess.run(["git", "clone", "--quiet", ROOT, clone], check=True)
        subprocess.run(["git", "-C", clone, "checkout", "--quiet", commit], check=True)
        os.makedirs(self.path + SESSION["XDG_RUNTIME_DIR"], mode=0o700)
        shutil.copy("/etc/resolv.conf", self.path + "/etc/resolv.conf")
        # Downloaded packages are kept between runs; each is still installed anew.
        self.packages = os.path.join(CACHE, "fresh-root-packages")
        os.makedirs(self.packages, exist_ok=True)

    def start(self, command, log, **environment):
        """Runs `command` with bash in the clone, inside the root, as a process
        whose end ends everything it started there."""
        root = self.path
        mounts = f"""
            set -e
            mount -t proc proc {root}/proc
            mount --rbind /sys {root}/sys
            mount --rbind /dev {root}/dev
            mkdir -p {root}/tmp/.X11-unix
            mount --bind /tmp/.X11-unix {root}/tmp/.X11-unix
            mount --bind {self.packages} {root}/var/cache/apt/archives
            exec chroot {root} /usr/bin/env -i "$@"
        """
        session = [f"{key}={value}" for key, value in {**SESSION, **environment}.items()]
        return subprocess.Popen(
            ["unshare", "--mount", "--pid", "--fork", "--kill-child", "--propagation=private",
             "/bin/sh", "-c", mounts, "sh", *session, "/bin/bash", "-c",
             f"cd {CLONE} && {command}"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def remove(self):
        with open("/proc/self/mountinfo") as mounts:
            inside = [line for line in mounts if f" {self.path}/" in line]
        if inside:  # never delete through a mount
            raise RuntimeError(f"still mounted in {self.path}: {inside}")
        shutil.rmtree(self.path)


def tail(path, lines=60):
    with open(path, errors="replace") as file:
        return "".join(file.readlines()[-lines:])


@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0,
                     "a root of its own needs root; run ./test as root to try it")
@unittest.skipUnless(have("mmdebstrap", "unshare", "chroot", "Xvfb", "openbox", "xdotool"),
                     "needs mmdebstrap, util-linux, Xvfb, openbox and xdotool")
class FreshDebian(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = FreshRoot()
        cls.log_folder = tempfile.mkdtemp(prefix="edgescope-fresh-root-logs-")

    @classmethod
    def tearDownClass(cls):
        cls.root.remove()
        shutil.rmtree(cls.log_folder)

    def run_in_root(self, name, command, **environment):
        """Starts `command` in the root with its output in a log of its own; the
        process is stopped at the end of the test whatever happens."""
        log_path = os.path.join(self.log_folder, name + ".log")
        with open(log_path, "w") as log:
            process = self.root.start(command, log, **environment)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process, log_path

    def test_1_run_installs_builds_and_opens_the_windows_until_q(self):
        x = XServer(width=1920, height=1080)
        self.addCleanup(x.close)
        self.addCleanup(WindowManager(x).close)
        started = time.monotonic()
        process, log = self.run_in_root("run", "./run", DISPLAY=x.display)
        windows = {}
        while len(windows) < len(TITLES):
            self.assertIsNone(process.poll(), "./run ended before its windows opened:\n" +
                              tail(log))
            self.assertLess(time.monotonic() - started, STAGE_TIMEOUT, tail(log))
            windows = {title: window for title in TITLES
                       if (window := x.window_named(title))}
            time.sleep(1)
        print(f"fresh root: ./run opened its windows after {time.monotonic() - started:.0f} s")
        x.tool("xdotool", "windowfocus", "--sync", windows[SOURCE_TITLE])
        x.tool("xdotool", "key", "q")
        self.assertEqual(process.wait(60), 0, tail(log))
        with open(log, errors="replace") as file:
            self.assertIn("运行成功", file.read(), "the banner")

    def test_2_setup_installs_what_the_test_and_sanitizer_builds_need(self):
        # In the same root, after ./run: the test build, then the sanitizer
        # build and one of its process tests, whose reports need the symbolizer.
        started = time.monotonic()
        process, log = self.run_in_root(
            "setup", "./setup test && ./setup sanitize && source tests/sanitizer_options.sh && "
                     "ctest --test-dir build-sanitize -R '^console_test$' --output-on-failure")
        try:
            status = process.wait(STAGE_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("./setup did not finish:\n" + tail(log))
        self.assertEqual(status, 0, tail(log))
        print(f"fresh root: ./setup test and sanitize took {time.monotonic() - started:.0f} s")
        for build in ("build", "build-sanitize"):
            self.assertTrue(os.access(f"{self.root.path}{CLONE}/{build}/tests/views_test",
                                      os.X_OK), build)


if __name__ == "__main__":
    unittest.main()
