"""Runs a Windows console program (a test binary) under wine on a Windows
desktop of its own and ends with its exit status. Prints why and ends with
status 77, which ctest counts as a skip, when wine is missing or the
program could not be built here for want of a source.

Usage: run_under_wine.py PROGRAM.exe [arguments...]
"""

import os
import shutil
import subprocess
import sys

import kestrova_e2e as k

SKIP = 77


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    for tool in ("wine", "wineserver", "wineboot"):
        if shutil.which(tool) is None:
            print("%s: no %s (bash tools/install-deps.sh windows)" % (k.WINDOWS_UNAVAILABLE, tool))
            return SKIP
    # The cross-compile test leaves a note in the program's place when a source
    # it needs is not on this machine.
    note = argv[1] + ".unavailable"
    if os.path.isfile(note):
        with open(note) as f:
            print("%s: %s" % (k.WINDOWS_UNAVAILABLE, f.read().strip()))
        return SKIP
    if not os.path.isfile(argv[1]):
        print("no %s: it is built by the cross-compile test (ctest -R net.windows_cross_compile)" % argv[1])
        return 1
    desktop = k.WineDesktop()
    try:
        # The tests read this to leave out what wine cannot show of Windows.
        env = dict(os.environ, KESTROVA_UNDER_WINE="1", **desktop.env)
        env.pop("DISPLAY", None)
        return subprocess.run(["wine"] + argv[1:], env=env, stdin=subprocess.DEVNULL,
                              timeout=600).returncode
    finally:
        desktop.release()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
