"""Our own X client on a test display, kestrova-desktop-probe (built from
tests/support/DesktopProbe.cpp): it pings a window as the window manager does
and times the answer, covers part of the screen and uncovers it again, and
opens a window of another program for the focus to go to."""

import os
import select
import subprocess
import time

from .builds import build_dir
from .processes import spawn, stop_process

__all__ = ["desktop_probe_path", "ProbeProcess"]


def desktop_probe_path():
    return os.environ.get("KESTROVA_DESKTOP_PROBE") or os.path.join(build_dir(), "tests", "support",
                                                                    "kestrova-desktop-probe")


class ProbeProcess:
    """A probe of ours that reads one command a line and answers one line each."""

    # The probe bounds its own waits; this covers starting and a loaded machine.
    SLACK = 5.0

    def __init__(self, argv, env):
        self._proc = spawn(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._pending = b""

    def ask(self, line, timeout):
        self._proc.stdin.write((line + "\n").encode())
        self._proc.stdin.flush()
        deadline = time.monotonic() + timeout + self.SLACK
        out = self._proc.stdout.fileno()
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("the probe did not answer %r" % line)
            ready, _, _ = select.select([out], [], [], left)
            if ready:
                chunk = os.read(out, 4096)
                if not chunk:
                    raise RuntimeError("the probe ended at %r" % line)
                self._pending += chunk
        answer, self._pending = self._pending.split(b"\n", 1)
        return answer.decode().strip()

    def close(self):
        try:
            self._proc.stdin.close()
        except OSError:
            pass
        stop_process(self._proc)
        self._proc.stdout.close()


class DesktopProbe(ProbeProcess):
    """The display's probe, one per display."""

    def __init__(self, env):
        path = desktop_probe_path()
        if not os.path.isfile(path):
            raise RuntimeError("no %s: build it with cmake --build BUILD --target kestrova-desktop-probe" % path)
        super().__init__([path], env)

    def ping(self, window, timeout):
        """Seconds the window took to answer; None when it did not in time."""
        answer = self.ask("ping %s %d" % (window, round(timeout * 1000)), timeout)
        if answer.startswith("answered "):
            return float(answer.split()[1]) / 1000.0
        if answer == "unanswered":
            return None
        raise RuntimeError("ping of window %s: %s" % (window, answer))

    def cover(self, box):
        """Maps a window of ours over box (left, top, right, bottom on the screen)."""
        left, top, right, bottom = box
        answer = self.ask("cover %d %d %d %d" % (left, top, right - left, bottom - top), 5.0)
        if answer != "covered":
            raise RuntimeError("cover: %s" % answer)

    def uncover(self):
        self.ask("uncover", 5.0)

    def elsewhere(self):
        """The id of a window of ours, open in the screen's top left corner."""
        answer = self.ask("elsewhere", 5.0)
        if not answer.startswith("elsewhere "):
            raise RuntimeError(answer)
        return answer.split()[1]
