"""The Windows build under wine: a private wine prefix, the code page of a
Chinese Windows (936) and the program's texts as they reach a redirected
standard output there.

    wine.py                  makes the prefix named by WINEPREFIX, once
    wine.py PROGRAM [ARGS]   and runs a Windows console program in it

Where WINEPREFIX_MODEL names a made prefix, WINEPREFIX is made as a copy of
it: tests that each have a prefix of their own, and so a wine server of
their own, can run side by side.
"""

import atexit
import os
import shutil
import struct
import subprocess
import sys

from harness import BANNER, LOAD_FAILURE

# Debian's wine64 starts without wine's preloader, so nothing holds the
# addresses that Windows keeps for itself before the kernel puts the
# loader's heap at random in a gigabyte above it. In one start of some
# thousands the heap covers the shared user data at 0x7ffe0000, and the
# program ends at once with status 1 and no word ("failed to map the shared
# user data" under WINEDEBUG=err+virtual). Without address randomization
# the heap lies just above the loader, clear of it.
WINE = ["/usr/bin/setarch", "--addr-no-randomize", "/usr/lib/wine/wine64"]
WINESERVER = "/usr/lib/wine/wineserver"
PREFIX = os.environ.get("WINEPREFIX", "")
MODEL = os.environ.get("WINEPREFIX_MODEL", "")
PROGRAM = os.environ.get("EDGESCOPE_EXE", "")
PROBE = os.environ.get("WINDOW_PROBE_EXE", "")


def probe(env):
    """What window_probe.exe tells of the windows: [(kind, text, (l, t, r, b))]."""
    lines = subprocess.run([*WINE, PROBE], env=env, capture_output=True, timeout=60,
                           check=True).stdout.decode().splitlines()
    found = []
    for line in lines:
        kind, text, rect = line.split("\t")
        found.append((kind, text.replace("\\n", "\n"), tuple(map(int, rect.split(",")))))
    return found


def windows_text(text):
    """What printf gives a redirected stdout on code page 936: GBK bytes,
    every line feed written as CR LF."""
    return text.replace("\n", "\r\n").encode("gbk")


def pe_header(program=PROGRAM):
    """The exe's machine and characteristics, from its COFF file header."""
    with open(program, "rb") as file:
        head = file.read(4096)
    (offset,) = struct.unpack_from("<I", head, 0x3C)
    assert head[offset:offset + 4] == b"PE\0\0"
    machine, _, _, _, _, _, characteristics = struct.unpack_from("<HHIIIHH", head, offset + 4)
    return machine, characteristics


X86_MACHINE = 0x14C

BANNER_BYTES = windows_text(BANNER)
LOAD_FAILURE_BYTES = windows_text(LOAD_FAILURE)


def locales(name):
    """A folder holding the UTF-8 locale `name` (zh_CN, from which wine takes
    the code page 936, or en_US); made once beside the prefix."""
    folder = os.path.join(os.path.dirname(PREFIX), "locales")
    if not os.path.isdir(os.path.join(folder, f"{name}.UTF-8")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["localedef", "-i", name, "-f", "UTF-8",
                        os.path.join(folder, f"{name}.UTF-8")], capture_output=True)
    return folder


def user_environment(x=None):
    """A Chinese Windows user's environment, on the X server `x` if given."""
    env = x.env() if x else {key: value for key, value in os.environ.items()
                             if key != "DISPLAY"}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LOCPATH=locales("zh_CN"))
    return env


def environment(x=None, **changes):
    """A Chinese Windows user's environment, on the X server `x` if given,
    with `changes`; with the prefix made and booted for it."""
    make_prefix()
    env = dict(user_environment(x), **changes)
    boot(env)
    return env


# The display and language that the running wine server was booted for.
booted_for = None


def boot(env):
    """Boots the prefix before a program starts in it, as Windows is booted
    before a user starts one: a wine server that stays while programs come
    and go, until end_wineserver(), and wine's services, their output in a
    log beside the prefix. Were it booted by the program's own start
    instead, wine's driver host would now and then fault as it loads the USB
    driver (in IoCreateDevice, before its PnP manager exists) while the
    program starts, on the program's standard error. A server left by a
    test that was killed ends itself a minute after its last program."""
    global booted_for
    wanted = (env.get("DISPLAY"), env["LANG"])
    if booted_for != wanted:
        end_wineserver()
    started = subprocess.run([WINESERVER, "-p60"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, timeout=60).returncode == 0
    if started:
        with open(os.path.join(os.path.dirname(PREFIX), "wine-boot.log"), "ab") as log:
            subprocess.run([*WINE, "wineboot"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                           stderr=log, check=True, timeout=300)
    booted_for = wanted


@atexit.register
def end_booted_wineserver():
    """A test's wine server ends with the test."""
    if booted_for is not None:
        end_wineserver()


def end_wineserver():
    """Ends the prefix's wine server and every process in it; before the X
    server that it was booted for ends."""
    global booted_for
    env = dict(os.environ, WINEPREFIX=PREFIX)
    subprocess.run([WINESERVER, "-k"], env=env, capture_output=True, timeout=60)
    subprocess.run([WINESERVER, "-w"], env=env, timeout=60)
    booted_for = None


def link_or_copy(source, destination):
    """A prefix's files as links to the model's, but those that wine may
    write in place: the registry and the .ini files. Wine writes its other
    files anew, and a prefix with wine32 is 1.3 GB."""
    if not source.endswith((".reg", ".ini")):
        try:
            os.link(source, destination)
            return destination
        except OSError:
            pass
    return shutil.copy2(source, destination)


def copy_model():
    if not os.path.isfile(os.path.join(PREFIX, "system.reg")):
        copy = PREFIX + ".part"
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(MODEL, copy, symlinks=True, copy_function=link_or_copy)
        os.replace(copy, PREFIX)


def make_prefix():
    if MODEL:
        copy_model()
    if os.path.isfile(os.path.join(PREFIX, "system.reg")):
        return
    env = user_environment()
    subprocess.run([*WINE, "wineboot", "-i"], env=env, check=True, capture_output=True,
                   timeout=300)
    subprocess.run([WINESERVER, "-w"], env=env, timeout=60)


def run_program(command, x=None):
    """Runs a Windows program in the booted prefix, on the X server `x` if
    given, until it ends; gives its exit status."""
    env = environment(x)
    try:
        return subprocess.run([*WINE, *command], env=env, stdin=subprocess.DEVNULL).returncode
    finally:
        end_wineserver()


if __name__ == "__main__":
    make_prefix()
    if len(sys.argv) > 1:
        sys.exit(run_program(sys.argv[1:]))
