#!/usr/bin/env python3
"""Runs a command on an Xvfb display of its own, started for it and ended
with it, and ends with the command's status.

Usage: own_display.py [--unless-set] COMMAND [ARGUMENT...]
  --unless-set  run on this process's own display when DISPLAY names one

Xvfb picks a display number that no other server holds (-displayfd), so
runs side by side on one machine, in chroots sharing its /tmp and network,
never meet on a display. It never resets (-noreset): a server that resets
when its last client leaves drops a client that connects meanwhile, which
then finds no display. Without Xvfb the command runs without a display and
says so itself (the drawing tests skip)."""

import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kestrova_e2e.display import SCREEN, Display  # noqa: E402
from kestrova_e2e.processes import spawn, stop_process  # noqa: E402

def main(argv):
    unless_set = argv[:1] == ["--unless-set"]
    command = argv[1:] if unless_set else argv
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    if unless_set and os.environ.get("DISPLAY"):
        os.execvp(command[0], command)
    if shutil.which("Xvfb") is None:
        print("own_display: no Xvfb (bash tools/install-deps.sh test); running without a display", file=sys.stderr)
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        os.execvpe(command[0], command, env)
    log = tempfile.NamedTemporaryFile(prefix="kestrova-xvfb-", suffix=".log", delete=False)
    log.close()
    try:
        display = Display(log.name, screen=SCREEN)
    except RuntimeError as e:
        with open(log.name, errors="replace") as f:
            sys.stderr.write(f.read())
        print("own_display: %s" % e, file=sys.stderr)
        os.unlink(log.name)
        return 1
    try:
        proc = spawn(command, env=display.env)
        try:
            status = proc.wait()
        finally:
            stop_process(proc)
    finally:
        display.stop()
        os.unlink(log.name)
    return 128 + -status if status < 0 else status


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main(sys.argv[1:]))
