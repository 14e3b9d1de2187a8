"""The Windows programs on a Windows desktop (under wine), in every moment of a
game (the moments of tests/desktop): the window answers WM_NULL within a
second, as Windows asks a window it suspects has stopped answering, and
WM_CLOSE, as from its close button, ends the program within a second with
status 0.

A small Windows program of ours, tests/windows/NullProbe.cpp, built here with
mingw-w64, runs beside the program on its Windows desktop, finds its window
by its title and sends it these messages.

The display has a window manager, as every Windows desktop has: wine hides a
closing window and then waits up to 2 s for the window manager to say it is
gone, so on a bare display every close would take 2 s more."""

import os
import shutil
import subprocess
import time
import unittest

import kestrova_e2e as k
import moments

COMPILER = "x86_64-w64-mingw32-g++"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "NullProbe.cpp")
ANSWER_LIMIT = 1.0
CLOSE_LIMIT = 1.0
# The probe looks for the window for up to 10 s.
FINDING_TIME = 10.0


class WindowsDesktop(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        if shutil.which(COMPILER) is None:
            reason = "%s: no %s (bash tools/install-deps.sh windows)" % (k.WINDOWS_UNAVAILABLE, COMPILER)
            print(reason)
            self.skipTest(reason)
        self.probe_exe = os.path.join(self.bench.log_dir, "kestrova-null-probe.exe")
        subprocess.run([COMPILER, "-O2", "-static", "-o", self.probe_exe, SOURCE], check=True)

    def probe(self, side):
        """The probe, started on the program's Windows desktop."""
        env = dict(side.display.env, **side.program.desktop.env)
        probe = k.ProbeProcess(["wine", self.probe_exe], env)
        self.addCleanup(probe.close)
        return probe

    def test_answers_in_every_moment(self):
        def check(moment, side, holds):
            probe = self.probe(side)
            answer = probe.ask("ping %d %s" % (ANSWER_LIMIT * 1000, k.TITLES[side.program.name]),
                               ANSWER_LIMIT + FINDING_TIME)
            self.assertTrue(holds(), "the program left the moment while it was pinged")
            print("%s: WM_NULL %s" % (moment.name, answer))
            self.assertTrue(answer.startswith("answered "), "WM_NULL %s within %.1f s" % (answer, ANSWER_LIMIT))
            return float(answer.split()[1])

        moments.walk(self, check)

    def test_close_ends_in_every_moment(self):
        def check(moment, side, holds):
            probe = self.probe(side)
            title = k.TITLES[side.program.name]
            # Found once before the close, so the close is timed alone.
            self.assertEqual("found", probe.ask("find %s" % title, FINDING_TIME))
            self.assertTrue(holds(), "the program left the moment before it was closed")
            asked = time.monotonic()
            self.assertEqual("closing", probe.ask("close %s" % title, FINDING_TIME))
            try:
                code = side.program.wait(CLOSE_LIMIT)
            except k.Timeout:
                code = None
            if code is None:
                self.fail("still running %.1f s after WM_CLOSE" % CLOSE_LIMIT)
            took = side.program.ended - asked
            print("%s: ended %.0f ms after WM_CLOSE, status %d" % (moment.name, 1000 * took, code))
            self.assertEqual(0, code)
            if side.program.name == k.SERVER_BINARY:
                self.assertTrue(moments.port_taken_again(side.run_dir.port),
                                "port %d not free for a new server once the server ended" % side.run_dir.port)
            return took

        moments.walk(self, check)


if __name__ == "__main__":
    unittest.main()
