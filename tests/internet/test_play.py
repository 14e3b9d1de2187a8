"""Internet play in the home network lab: the real server, started with
--internet on the player's computer behind each kind of router, and the real
client, on the internet side or at home. Each case measures, for its router
kind, the time from the server's start to the router's lease, what the
server's internet line said, the time from the end to the lease's removal,
and the exit status; each prints one "measured:" line with them
(docs/internet.md has the table). Every program runs inside the lab's
namespaces (homelab.py); the displays stay outside: the programs reach them
by a socket file. Needs root."""

import os
import signal
import socket
import sys
import time
import unittest

import kestrova_e2e as k
from homelab import FRIEND6, HOME, HOME6, LabCase, LeaseWatch

PORT = 27015
# A whole game ends after 10 to 19 points of about 3 s each.
GAME_LIMIT = 200
# The promise to close: the window at once, the process within 3 s, what it
# mapped removed. MARGIN only lengthens the waits, never the bounds asserted.
# Under a sanitizer (tools/sanitize.sh names its report folder), which slows
# every program several times over, the bounds are three times as wide: the
# lane is there for the reports, the plain build keeps the promise itself.
SLOWER = 3.0 if os.environ.get("KESTROVA_SANITIZER_REPORTS") else 1.0
CLOSE_LIMIT = 3.0 * SLOWER
WINDOW_LIMIT = 1.0 * SLOWER
ANSWER_LIMIT = 1.0 * SLOWER  # a window manager's ping
# How long the router is watched after a removal for anything opened late.
SETTLE = 0.5
# How long a server without --internet is watched for questions to routers:
# the server with it asks within its first second.
QUIET_WATCH = 5.0
MARGIN = 2.0


def link(host, port):
    return "kestrova://%s:%d" % ("[%s]" % host if ":" in host else host, port)


# What a sanitizer writes when it finds a fault (the sanitizer lanes build the
# programs with AddressSanitizer and UndefinedBehaviorSanitizer, or with
# ThreadSanitizer for the mapping's worker threads).
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "WARNING: AddressSanitizer", "WARNING: ThreadSanitizer")


class PlayCase(LabCase):
    """A lab with the game's programs: the server at home, asked to play
    over the internet; clients wherever the case puts them. A watch on the
    router's lease of the game's port starts with each server. Whatever a
    program's sanitizer reported fails the case."""

    def setUp(self):
        super().setUp()
        self.programs = []
        self.addCleanup(self.check_sanitizer_reports)

    def check_sanitizer_reports(self):
        """On standard error, or in the report files the sanitizer lane asks
        for (KESTROVA_SANITIZER_REPORTS, named after the process id)."""
        folder = os.environ.get("KESTROVA_SANITIZER_REPORTS")
        for program in self.programs:
            paths = [program.stderr_path]
            if folder and os.path.isdir(folder):
                paths += [os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".%d" % program.pid)]
            for path in paths:
                with open(path, errors="replace") as f:
                    text = f.read()
                if path != program.stderr_path or any(mark in text for mark in SANITIZER_MARKS):
                    self.fail("%s (pid %d) reported, in %s:\n%s" % (program.name, program.pid, path, text[-4000:]))

    def start_server(self, internet=True, window_manager=False, display=None):
        display = display or self.bench.display(window_manager=window_manager)
        self.watch = LeaseWatch(self.lab, PORT)
        self.addCleanup(self.watch.close)
        run_dir = self.bench.run_dir(PORT, address=None)
        server = k.side(self.bench, k.SERVER_BINARY, run_dir, display, wrapper=self.lab.wrapper("home"),
                        args=["--internet"] if internet else [])
        self.programs.append(server.program)
        self.assertTrue(self.lab.is_inside(server.program.pid, "home"), "the server runs outside the lab")
        k.wait_until(lambda: self.listening(server.program), 15, "the server to listen")
        return server

    def start_client(self, where, args=(), address=None):
        run_dir = self.bench.run_dir(PORT, address=address)
        client = k.side(self.bench, k.CLIENT_BINARY, run_dir, wrapper=self.lab.wrapper(where), args=list(args))
        self.programs.append(client.program)
        self.assertTrue(self.lab.is_inside(client.program.pid, where), "the client runs outside the lab")
        return client

    def listening(self, program):
        if not program.running():
            raise AssertionError("the server ended (%s) before listening" % program.proc.poll())
        tables = ["/proc/%d/net/%s" % (program.pid, t) for t in ("tcp", "tcp6")]
        return PORT in {port for port, _ in k.listening_sockets(tables)}

    # --- what the router and the server say ----------------------------------

    def wait_for_lease(self, program, timeout=30):
        """Seconds from the program's start to the router's lease of the port."""
        k.wait_until(lambda: self.watch.granted or not program.running(), timeout, "the router's lease")
        self.assertIsNotNone(self.watch.granted, "the server ended (%s) with nothing leased" % program.proc.poll())
        return self.watch.granted - program.started

    def wait_for_removal(self, since, timeout=CLOSE_LIMIT + MARGIN):
        """Seconds from `since` to the lease's removal; the ruleset then
        forwards nothing either."""
        k.wait_until(lambda: self.watch.removed, timeout, "the lease's removal")
        self.assertEqual((set(), set()), self.lab.forwarded_ports(), self.lab.ruleset())
        # A request still on its way when the program ended must not open
        # anything after it either.
        time.sleep(SETTLE)
        self.assertFalse(self.watch.leased(), "leased again after the removal")
        self.assertEqual((set(), set()), self.lab.forwarded_ports(), self.lab.ruleset())
        return self.watch.removed - since

    def internet_line(self, program, timeout=20):
        """The server's internet line once it has a result, as the server
        printed it (each line it shows that differs from the last)."""
        def settled():
            lines = [line for line in program.stdout().splitlines() if line.startswith("Internet:")]
            return lines[-1] if lines and "consultando" not in lines[-1] else None
        return k.wait_until(settled, timeout, "the server's internet line")

    def measured(self, **figures):
        row = ", ".join("%s %s" % (name.replace("_", " "), ("%.2f s" % value) if isinstance(value, float) else value)
                        for name, value in figures.items())
        print("measured: %s: %s" % (self.lab.kind.name, row), file=sys.stderr)
        with open(os.path.join(self.bench.log_dir, "measured.txt"), "a") as f:
            f.write(row + "\n")

    def end_within_promise(self, server, since):
        """(exit status, seconds to the window's going, seconds to the
        process's end) for a server told to end at `since`: the window goes at
        once, the process within 3 s."""
        k.wait_until(lambda: not self.shows_window(server), WINDOW_LIMIT + MARGIN, "the server's window to go",
                     interval=0.02)
        window_gone = time.monotonic() - since
        status = server.program.wait(max(0.1, since + CLOSE_LIMIT + MARGIN - time.monotonic()))
        ended = server.program.ended - since
        self.assertLessEqual(window_gone, WINDOW_LIMIT, "the server's window going")
        self.assertLessEqual(ended, CLOSE_LIMIT, "the server's end")
        return status, window_gone, ended

    def check_endings(self, endings, window_manager=True):
        """For each (name, end) a server of its own, under a window manager
        unless told otherwise: the router maps its port and the server says
        where; ended so, it ends within the promise with status 0 and the
        mapping is taken away."""
        display = self.bench.display(window_manager=window_manager)
        for name, end in endings:
            with self.subTest(ending=name):
                server = self.start_server(display=display)
                mapped = self.wait_for_lease(server.program)
                line = self.internet_line(server.program)
                self.assertEqual("Internet: %s:%d" % (self.lab.kind.wan, PORT), line)
                ended_at = time.monotonic()
                end(server, self.lab)
                status, window_gone, took = self.end_within_promise(server, ended_at)
                removed = self.wait_for_removal(ended_at)
                self.assertEqual(0, status, "%s: exit status" % name)
                self.measured(ending=name, mapping=mapped, line=line, removal=removed, exit=status,
                              window_gone=window_gone, ended=took)

    @staticmethod
    def shows_window(side):
        return bool(side.display.xdotool("search", "--onlyvisible", "--name", "^%s$" % k.TITLES[side.program.name],
                                         check=False).strip())


# The ways a server that waits for its client can be ended by the player or
# the system; each takes the server side and the lab.
def close_window(server, lab):
    server.display.close_window(k.SERVER_TITLE)


def press_escape(server, lab):
    server.focus()
    server.display.press("Escape")


def send(signum):
    def end(server, lab):
        os.kill(server.program.pid, signum)
    return end


WAITING_ENDINGS = (("window closed", close_window), ("Escape", press_escape),
                   ("SIGINT", send(signal.SIGINT)), ("SIGTERM", send(signal.SIGTERM)))


class UPnPPlay(PlayCase):
    ROUTER = "upnp"

    def test_mapping_gone_after_each_way_of_ending_while_waiting(self):
        self.check_endings(WAITING_ENDINGS)

    def test_client_on_the_internet_joins_with_the_copied_link_and_plays_a_game(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        line = self.internet_line(server.program)
        server.focus()
        server.display.xdotool("key", "ctrl+c")
        copied = k.wait_until(lambda: server.display.run("xclip", "-o", "-selection", "clipboard", check=False),
                              5, "the link on the clipboard").strip()
        self.assertEqual(link(self.lab.kind.wan, PORT), copied)

        client = self.start_client("internet", [copied])
        server.focus()
        server.display.key_down("space")
        k.steer_to_the_ends(server, client)
        # The game's end, as the player sees it: the server's window goes.
        k.wait_until(lambda: not self.shows_window(server), GAME_LIMIT, "the game's end", interval=0.05)
        game_over = time.monotonic()
        status = server.program.wait(CLOSE_LIMIT + MARGIN)
        self.assertEqual(0, client.program.wait(20))
        removed = self.wait_for_removal(game_over)
        self.assertEqual(0, status)
        self.measured(ending="game end", mapping=mapped, line=line, removal=removed, exit=status,
                      ended=server.program.ended - game_over)

    def test_mapping_gone_when_the_client_leaves(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        client = self.start_client("internet", [link(self.lab.kind.wan, PORT)])
        k.steer_to_the_ends(server, client)
        client.focus()
        left_at = time.monotonic()
        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(CLOSE_LIMIT + MARGIN))
        # The server shows the client's leaving for its 5 s, then ends.
        status = server.program.wait(k.NOTICE_HIGH + MARGIN)
        removed = self.wait_for_removal(left_at, timeout=k.NOTICE_HIGH + MARGIN)
        self.assertEqual(0, status)
        self.measured(ending="client left", mapping=mapped, removal=removed, exit=status)

    def test_ipv6_client_through_the_pinhole(self):
        server = self.start_server()
        self.wait_for_lease(server.program)
        k.wait_until(lambda: self.lab.forwarded_ports()[1] == {PORT}, 10, "the router's pinhole")
        pinhole = time.monotonic() - server.program.started
        client = self.start_client("internet", [link(HOME6, PORT)])
        k.steer_to_the_ends(server, client)
        # The server saw the friend's own IPv6 address: no NAT, a pinhole.
        self.assertIn(FRIEND6, self.peers_of(server.program))
        client.focus()
        left_at = time.monotonic()
        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(CLOSE_LIMIT + MARGIN))
        status = server.program.wait(k.NOTICE_HIGH + MARGIN)
        removed = self.wait_for_removal(left_at, timeout=k.NOTICE_HIGH + MARGIN)
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertEqual(0, status)
        self.measured(ending="IPv6 client left", pinhole=pinhole, removal=removed, exit=status)

    def peers_of(self, program):
        """The addresses connected to the program's game port, from its own
        network's TCP table."""
        peers = set()
        for table in ("tcp", "tcp6"):
            with open("/proc/%d/net/%s" % (program.pid, table)) as f:
                for row in f.read().splitlines()[1:]:
                    local, remote = row.split()[1:3]
                    if int(local.rsplit(":", 1)[1], 16) == PORT and row.split()[3] == "01":
                        peers.add(_address(remote.rsplit(":", 1)[0]))
        return peers

    def test_nothing_left_mapped_after_a_failed_bind(self):
        holder = self.listen("home", PORT)
        watch = LeaseWatch(self.lab, PORT)
        self.addCleanup(watch.close)
        program = self.bench.start(k.SERVER_BINARY, self.bench.run_dir(PORT, address=None), self.bench.display(),
                                   wrapper=self.lab.wrapper("home"), args=["--internet"])
        self.programs.append(program)
        status = program.wait(k.NOTICE_HIGH + MARGIN)
        time.sleep(0.1)  # the watch's last look
        self.assertFalse(watch.leased(), "a lease is left at the router")
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertIsNone(holder.poll(), "the port's holder was disturbed")
        self.measured(ending="failed bind", ever_leased=watch.granted is not None, exit=status,
                      ended=program.ended - program.started)


def _address(hex_text):
    """An address from the kernel's TCP table (hex, in host byte order words)."""
    raw = bytes.fromhex(hex_text)
    if len(raw) == 4:
        return socket.inet_ntop(socket.AF_INET, raw[::-1])
    words = b"".join(raw[i:i + 4][::-1] for i in range(0, 16, 4))
    text = socket.inet_ntop(socket.AF_INET6, words)
    return text[7:] if text.startswith("::ffff:") else text


class WithoutInternet(PlayCase):
    ROUTER = "upnp"

    def test_asks_no_router_anything_unless_told(self):
        """Without --internet the server sends no discovery packet and no
        NAT-PMP question, and nothing is mapped; with it, it does ask."""
        server = self.start_server(internet=False)
        time.sleep(QUIET_WATCH)
        self.assertEqual(0, self.lab.router_questions(), "the server asked a router without --internet")
        self.assertFalse(self.watch.granted)
        press_escape(server, self.lab)
        self.assertEqual(0, server.program.wait(CLOSE_LIMIT + MARGIN))

        server = self.start_server()
        self.wait_for_lease(server.program)
        self.assertGreater(self.lab.router_questions(), 0)


class NatPmpPlay(PlayCase):
    ROUTER = "natpmp"

    def test_mapping_and_its_removal(self):
        self.check_endings((("Escape", press_escape), ("SIGTERM", send(signal.SIGTERM))))


class SilentPlay(PlayCase):
    ROUTER = "silent"

    def test_says_no_router_answered_and_home_play_still_works(self):
        server = self.start_server()
        line = self.internet_line(server.program)
        said = time.monotonic() - server.program.started
        self.assertEqual("Internet: nenhum roteador respondeu.", line)
        # The other computer at home joins as before: from the settings files.
        client = self.start_client("next", address=HOME)
        k.steer_to_the_ends(server, client)
        client.focus()
        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(CLOSE_LIMIT + MARGIN))
        status = server.program.wait(k.NOTICE_HIGH + MARGIN)
        self.assertEqual(0, status)
        self.assertEqual([], self.lab.leases())
        self.measured(line=line, said_after=said, exit=status)


class CarrierGradeNatPlay(PlayCase):
    ROUTER = "cgnat"

    def test_says_the_outside_address_is_shared(self):
        server = self.start_server()
        line = self.internet_line(server.program)
        said = time.monotonic() - server.program.started
        # Carrier-grade NAT when the router gives its shared outside address
        # (miniupnpd 2.3.9 on); a router with no address of its own when it
        # gives none (2.3.1). Never double NAT, never an address to give out.
        self.assertIn(line, ("Internet: NAT da operadora, sem acesso de fora.",
                             "Internet: roteador sem endereco publico."))
        ended_at = time.monotonic()
        press_escape(server, self.lab)
        status, window_gone, took = self.end_within_promise(server, ended_at)
        self.assertEqual(0, status)
        self.assertEqual([], self.lab.leases())
        self.measured(line=line, said_after=said, exit=status, window_gone=window_gone, ended=took)


class DeafPlay(PlayCase):
    ROUTER = "deaf"

    def test_says_mapped_though_nothing_arrives(self):
        """The game cannot tell: the router says mapped, and a server cannot
        try its own outside address (no hairpin NAT)."""
        self.check_endings((("Escape", press_escape),), window_manager=False)


class StallingPlay(PlayCase):
    ROUTER = "stalling"

    def test_window_answers_while_it_asks_and_closes_at_once(self):
        server = self.start_server(window_manager=True)
        pings = []
        while time.monotonic() - server.program.started < 6 and server.program.running():
            pings.append(server.display.ping(server.window, ANSWER_LIMIT))
            time.sleep(0.2)
        self.assertNotIn(None, pings, "a ping went unanswered while the server asked the router")
        self.assertLessEqual(max(pings), ANSWER_LIMIT)
        still_asking = "nenhum" not in server.program.stdout() and "recusou" not in server.program.stdout()
        ended_at = time.monotonic()
        press_escape(server, self.lab)
        status, window_gone, took = self.end_within_promise(server, ended_at)
        self.assertEqual(0, status)
        self.measured(pings=len(pings), slowest_ping="%.0f ms" % (1000 * max(pings)), escape_while_asking=still_asking,
                      exit=status, window_gone=window_gone, ended=took)


class WindowsServer(PlayCase):
    """The Windows server under wine, started like the Linux one inside the
    home namespace (wine's sockets are the namespace's Linux sockets): the
    router maps its port and the mapping goes when the window is closed or
    Escape is pressed. The suite runs it with KESTROVA_SERVER_PROGRAMS=windows."""

    def ends_well_each_way(self):
        display = self.bench.display(window_manager=True)
        for name, end in (("window closed", close_window), ("Escape", press_escape)):
            with self.subTest(ending=name):
                server = self.start_server(display=display)
                mapped = self.wait_for_lease(server.program, timeout=60)
                ended_at = time.monotonic()
                end(server, self.lab)
                status, window_gone, took = self.end_within_promise(server, ended_at)
                removed = self.wait_for_removal(ended_at)
                self.assertEqual(0, status)
                self.measured(server="Windows under wine", ending=name, mapping=mapped, removal=removed,
                              exit=status, window_gone=window_gone, ended=took)


class WindowsServerUPnP(WindowsServer):
    ROUTER = "upnp"

    def test_mapping_and_its_removal(self):
        self.ends_well_each_way()


class WindowsServerNatPmp(WindowsServer):
    ROUTER = "natpmp"

    def test_mapping_and_its_removal(self):
        self.ends_well_each_way()


if __name__ == "__main__":
    unittest.main()
