"""The real server with --internet behind routers that misbehave: a
scriptable UPnP router of the tests' own (fake_upnp.py) in the lab's router
namespace, in place of miniupnpd's UPnP side, and miniupnpd's NAT-PMP for a
server whose PORTA.txt says 0. Each case prints one "measured:" line: the
time to the mapping or the line, what the server said, the time from the end
to the removal, and the exit status. Needs root."""

import json
import os
import re
import signal
import sys
import time
import unittest

import kestrova_e2e as k
from test_play import CLOSE_LIMIT, MARGIN, PORT, PlayCase

FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_upnp.py")


class MisbehavingUpnp(PlayCase):
    """No miniupnpd ("silent"): the fake router answers UPnP alone."""
    ROUTER = "silent"

    def setUp(self):
        super().setUp()
        self.script = os.path.join(self.lab.dir, "fake-script.json")
        self.calls_log = os.path.join(self.lab.dir, "fake-calls.log")
        self.set_script({})
        self.lab.spawn("router", [sys.executable, FAKE, self.script, self.calls_log])
        k.wait_until(lambda: self.calls(), 15, "the fake router to listen")

    def set_script(self, script):
        with open(self.script + ".new", "w") as f:
            json.dump(script, f)
        os.replace(self.script + ".new", self.script)

    def calls(self, since=0.0):
        """(time, action, arguments) of each call the router got since `since`."""
        try:
            with open(self.calls_log) as f:
                rows = [line.split(" ", 2) + [""] for line in f.read().splitlines()]
        except OSError:
            return []
        return [(float(r[0]), r[1], r[2]) for r in rows if float(r[0]) >= since]

    def first(self, action, since=0.0, argument=""):
        for when, name, args in self.calls(since):
            if name == action and argument in args:
                return when
        return None

    def serve(self):
        server = self.start_server()
        return server, self.internet_line(server.program)

    def end_by_sigterm(self, server):
        ended_at = time.monotonic()
        os.kill(server.program.pid, signal.SIGTERM)
        status = server.program.wait(CLOSE_LIMIT + MARGIN)
        return ended_at, status, server.program.ended - ended_at

    def test_an_address_in_another_form_than_canonical_is_no_address(self):
        # getaddrinfo reads 011.022.033.044 as octal: 9.18.27.36.
        self.set_script({"address": "011.022.033.044"})
        server, line = self.serve()
        to_line = time.monotonic() - server.program.started
        self.assertEqual("Internet: roteador sem endereco publico.", line)
        self.assertNotIn("9.18.27.36", server.program.stdout())
        self.assertIsNone(self.first("AddPortMapping"), "a mapping asked behind an address not believed")
        _, status, took = self.end_by_sigterm(server)
        self.assertEqual(0, status)
        self.measured(case="non-canonical outside address", line=line, to_line=to_line, removal="nothing mapped",
                      exit=status, ended=took)

    def test_a_stalled_add_at_the_end_is_said_and_taken_away_at_the_next_start(self):
        self.set_script({"stall": ["AddPortMapping"]})
        server = self.start_server()
        k.wait_until(lambda: self.first("AddPortMapping"), 10, "the add the router stalls on")
        ended_at, status, took = self.end_by_sigterm(server)
        self.assertEqual(0, status)
        self.assertLessEqual(took, CLOSE_LIMIT, "the server's end")
        said = "Internet: a porta %d pode ter ficado aberta no roteador." % PORT
        self.assertIn(said, server.program.stdout())
        self.measured(case="add stalled at SIGTERM", line=said, removal="not answered", exit=status, ended=took)
        # The router took the stalled mapping. The next start takes it away
        # before it asks again, and its own at its end.
        self.set_script({})
        second = self.start_server()
        line = self.internet_line(second.program)
        self.assertEqual("Internet: 11.22.33.2:%d" % PORT, line)
        started = second.program.started
        leftover = self.first("DeletePortMapping", started, "NewExternalPort=%d" % PORT)
        asked = self.first("AddPortMapping", started)
        self.assertIsNotNone(leftover, "the leftover mapping was not taken away: %s" % self.calls(started))
        self.assertLess(leftover, asked)
        ended_at, status, took = self.end_by_sigterm(second)
        removed = k.wait_until(lambda: self.first("DeletePortMapping", ended_at), CLOSE_LIMIT + MARGIN,
                               "the removal at the end")
        self.assertEqual(0, status)
        self.measured(case="next start after a stalled add", mapping=asked - started, line=line,
                      removal=removed - ended_at, exit=status, ended=took)

    def test_a_router_that_takes_only_leases_without_end_is_said_so(self):
        self.set_script({"permanent_only": True})
        server, line = self.serve()
        to_line = time.monotonic() - server.program.started
        self.assertEqual("Internet: 11.22.33.2:%d (sem prazo no roteador)" % PORT, line)
        self.assertIsNotNone(self.first("AddPortMapping", 0, "NewLeaseDuration=0"))
        ended_at, status, took = self.end_by_sigterm(server)
        removed = k.wait_until(lambda: self.first("DeletePortMapping", ended_at), CLOSE_LIMIT + MARGIN,
                               "the removal at the end")
        self.assertEqual(0, status)
        self.measured(case="only leases without end (725)", line=line, to_line=to_line,
                      removal=removed - ended_at, exit=status, ended=took)


class PortZeroPlay(PlayCase):
    """PORTA.txt says 0: the server listens on the port the system gave, and
    that port, never 0, is what the router is asked to map."""
    ROUTER = "natpmp"

    def test_the_port_the_system_gave_is_mapped_never_port_zero(self):
        run_dir = self.bench.run_dir(PORT, address=None)
        run_dir.write("PORTA.txt", "0\n")
        program = self.bench.start(k.SERVER_BINARY, run_dir, self.bench.display(), wrapper=self.lab.wrapper("home"),
                                   args=["--internet"])
        self.programs.append(program)
        line = self.internet_line(program)
        match = re.match(r"Internet: 11\.22\.33\.2:(\d+)$", line)
        self.assertIsNotNone(match, line)
        port = int(match.group(1))
        self.assertNotEqual(0, port)
        to_line = time.monotonic() - program.started
        leased = {int(lease[1]) for lease in self.lab.leases()}
        self.assertEqual({port}, leased, self.lab.leases())
        ended_at = time.monotonic()
        os.kill(program.pid, signal.SIGTERM)
        status = program.wait(CLOSE_LIMIT + MARGIN)
        k.wait_until(lambda: not self.lab.leases(), CLOSE_LIMIT + MARGIN, "the lease's removal")
        removed = time.monotonic() - ended_at
        self.assertEqual(0, status)
        self.measured(case="PORTA.txt 0", line=line, to_line=to_line, removal=removed, exit=status)


if __name__ == "__main__":
    unittest.main()
