"""The Windows build under wine: a private wine prefix, the code page of a
Chinese Windows (936) and the program's texts as they reach a redirected
standard output there.

    wine.py                  makes the prefix named by WINEPREFIX, once
    wine.py PROGRAM [ARGS]   and runs a Windows console program in it

Where WINEPREFIX_MODEL names a made prefix, WINEPREFIX is made as a copy of
it: tests that each have a prefix of their own, and so a wine server of
their own, can run side by side.
"""

import os
import re
import shutil
import struct
import subprocess
import sys

from harness import BANNER, LOAD_FAILURE

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
PREFIX = os.environ.get("WINEPREFIX", "")
MODEL = os.environ.get("WINEPREFIX_MODEL", "")
PROGRAM = os.environ.get("EDGESCOPE_EXE", "")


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

# What wine prints when code of its own 64-bit half faults in a 32-bit
# program's process: at an address above 4 GiB, where no 32-bit code runs,
# and out of reach of the program's crash handler, which would name the
# exception and end with status 1. Seen, rarely, as a program ends.
WOW64_FAULT = re.compile(rb"wine: Unhandled page fault on \w+ access to [0-9A-F]+ at address "
                         rb"0*[1-9A-F][0-9A-F]{8} \(thread [0-9a-f]+\), starting debugger\.\.\.")


def programs_stderr(stderr, program=PROGRAM):
    """The program's standard error: without the lines of wine's own faults
    under a 32-bit program, each told on the test's own standard error."""
    if pe_header(program)[0] != X86_MACHINE:
        return stderr
    kept = []
    for line in stderr.splitlines(keepends=True):
        if WOW64_FAULT.fullmatch(line.rstrip(b"\r\n")):
            sys.stderr.write(f"(wine's own fault, not the program's: {line.decode().strip()})\n")
        else:
            kept.append(line)
    return b"".join(kept)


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


def environment(x=None):
    """A Chinese Windows user's environment, on the X server `x` if given."""
    if MODEL:
        copy_model()
    env = x.env() if x else {key: value for key, value in os.environ.items()
                             if key != "DISPLAY"}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
               LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LOCPATH=locales("zh_CN"))
    return env


def wait_for_wineserver(env):
    """Lets the prefix's wine server end before its X server does."""
    subprocess.run([WINESERVER, "-w"], env=env, timeout=60)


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
    env = environment()
    subprocess.run([WINE, "wineboot", "-i"], env=env, check=True, capture_output=True,
                   timeout=300)
    wait_for_wineserver(env)


def run_program(command, x=None):
    """Runs a Windows program in the prefix, on the X server `x` if given,
    until it and the prefix's wine server end; gives its exit status."""
    make_prefix()
    env = environment(x)
    status = subprocess.run([WINE, *command], env=env, stdin=subprocess.DEVNULL).returncode
    wait_for_wineserver(env)
    return status


if __name__ == "__main__":
    make_prefix()
    if len(sys.argv) > 1:
        sys.exit(run_program(sys.argv[1:]))
