"""PCP in the home network lab: the real server, started with --internet at
home, against Debian's miniupnpd answering PCP (IPv4 mapping, IPv6 pinhole,
deletion with the request's nonce) and against the fake PCP/NAT-PMP router
(fake_pcp.py), one case for each way a router was seen to misbehave. Each
case prints one "measured:" line: the time to the router's lease, the
server's internet line, the time from the end to the removal, the exit
status. Needs root."""

import time
import unittest

import kestrova_e2e as k
from homelab import FRIEND6, HOME, HOME6
from test_play import CLOSE_LIMIT, MARGIN, PORT, PlayCase, UPnPPlay, link, press_escape

NO_ROUTER = "Internet: nenhum roteador respondeu."


class PcpCase(PlayCase):
    def internet_lines(self, program):
        return [line for line in program.stdout().splitlines() if line.startswith("Internet:")]

    def wait_for_line(self, program, line, timeout=20):
        k.wait_until(lambda: line in self.internet_lines(program), timeout, "the line %r" % line)
        return time.monotonic()

    def ipv4_held(self):
        """Whether the router leases or forwards the game's IPv4 port."""
        leased = any(lease[1] == str(PORT) and lease[2] == HOME for lease in self.lab.leases())
        return leased or PORT in self.lab.forwarded_ports()[0]

    def wait_until_nothing_left(self, since, timeout=CLOSE_LIMIT + MARGIN, ipv6_too=True):
        """Seconds from `since` until the router holds no lease and forwards
        nothing (IPv4 alone unless ipv6_too), for a router whose lease came
        and went before."""
        k.wait_until(lambda: not self.ipv4_held() and (not ipv6_too or not self.lab.forwarded_ports()[1]), timeout,
                     "the router to hold nothing")
        return time.monotonic() - since

    def end_with_escape(self, server):
        ended_at = time.monotonic()
        press_escape(server, self.lab)
        status, _, took = self.end_within_promise(server, ended_at)
        return ended_at, status, took


class PcpPlay(PcpCase):
    """Debian's miniupnpd, enable_natpmp=yes: it answers PCP on 5351."""

    ROUTER = "natpmp"

    def router_log(self):
        with open(self.lab.router_log, errors="replace") as f:
            return f.read()

    def wait_for_pcp_removal(self, since, timeout=CLOSE_LIMIT + MARGIN):
        """Seconds from `since` to the IPv4 mapping's removal, and whether
        the IPv6 pinhole was left, with the router's shortest lease:
        miniupnpd 2.3.1 refuses, even with the request's own nonce, to delete
        a pinhole whose request came twice (the first IPv6 packet from home
        takes about a second, past the first resend), and the server then
        asks for the shortest lease the router grants."""
        removed = self.wait_until_nothing_left(since, timeout, ipv6_too=False)
        time.sleep(0.2)  # the pinhole's own deletion, just after
        left = bool(self.lab.forwarded_ports()[1])
        if left:
            log = self.router_log()
            refused = log.rfind("Unauthorized to remove PCP mapping internal port %d" % PORT)
            self.assertGreater(refused, 0, log[-3000:])
            self.assertIn("updating pinhole to %s:%d" % (HOME6, PORT), log[refused:])
        return removed, left

    def test_ipv4_mapping_and_its_deletion_with_the_nonce(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        line = self.internet_line(server.program)
        self.assertEqual("Internet: %s:%d" % (self.lab.kind.wan, PORT), line)
        self.assertIn(PORT, self.lab.forwarded_ports()[0])
        self.assertIn("PCP MAP: added mapping TCP %d->192.168.77.10:%d" % (PORT, PORT), self.router_log())
        ended_at, status, took = self.end_with_escape(server)
        removed, pinhole_left = self.wait_for_pcp_removal(ended_at)
        # The router takes a deletion only with the mapping's own nonce.
        self.assertIn("PCP: TCP port %d mapping removed" % PORT, self.router_log())
        self.assertEqual(0, status)
        self.measured(router="miniupnpd PCP", ending="Escape", mapping=mapped, line=line, removal=removed,
                      pinhole_left_shortened=pinhole_left, exit=status, ended=took)

    def test_ipv6_client_through_the_pcp_pinhole(self):
        server = self.start_server()
        self.wait_for_lease(server.program)
        k.wait_until(lambda: self.lab.forwarded_ports()[1] == {PORT}, 10, "the router's PCP pinhole")
        pinhole = time.monotonic() - server.program.started
        self.assertIn("PCP MAP: added mapping TCP %d->%s:%d" % (PORT, HOME6, PORT), self.router_log())
        client = self.start_client("internet", [link(HOME6, PORT)])
        k.steer_to_the_ends(server, client)
        self.assertIn(FRIEND6, UPnPPlay.peers_of(self, server.program))
        # The server ends mid-game (the client's own ending is the UPnP
        # case's): the mapping and the pinhole go with it.
        ended_at, status, took = self.end_with_escape(server)
        removed, pinhole_left = self.wait_for_pcp_removal(ended_at)
        self.assertEqual(0, status)
        self.measured(router="miniupnpd PCP", ending="Escape mid-game", pinhole=pinhole, removal=removed,
                      pinhole_left_shortened=pinhole_left, exit=status, ended=took)


class FakeRouterPlay(PcpCase):
    """The fake router in miniupnpd's place; no UPnP in these labs."""

    def maps_and_removes(self, line="Internet: 11.22.33.2:%d" % PORT):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        said = self.internet_line(server.program)
        self.assertEqual(line, said)
        ended_at, status, took = self.end_with_escape(server)
        removed = self.wait_for_removal(ended_at)
        self.assertEqual(0, status)
        self.measured(ending="Escape", mapping=mapped, line=said, removal=removed, exit=status, ended=took)
        return server

    def says_no_router_and_leaves_nothing(self):
        """A router whose replies cannot be read: never an address on the
        screen, and what it may have mapped is asked away at once."""
        server = self.start_server()
        said = self.internet_line(server.program, timeout=30)
        line_after = time.monotonic() - server.program.started
        self.assertEqual(NO_ROUTER, said)
        self.assertEqual([NO_ROUTER], [line for line in self.internet_lines(server.program) if "consultando" not in line])
        # The IPv4 mapping, whose answers could not be read; the pinhole's
        # answers can be read where only the IPv4 address is given wrong.
        left = self.wait_until_nothing_left(server.program.started, timeout=10, ipv6_too=False)
        self.assertIn("deleted %s:%d" % (HOME, PORT), self.lab.fake_said())
        ended_at, status, took = self.end_with_escape(server)
        self.assertEqual(0, status)
        self.measured(ending="Escape", line=said, line_after=line_after, nothing_left_after=left, exit=status,
                      ended=took)


class FakeNatPmpOnlyPlay(FakeRouterPlay):
    ROUTER = "fake-natpmp-only"

    def test_falls_back_to_natpmp(self):
        self.maps_and_removes()
        said = self.lab.fake_said()
        self.assertIn("PCP request: unsupported version", said)
        self.assertIn("NAT-PMP map %d %d 3600" % (PORT, PORT), said)
        self.assertIn("NAT-PMP map %d 0 0" % PORT, said)


class FakeLatePlay(FakeRouterPlay):
    ROUTER = "fake-late"

    def test_late_answers_are_taken_for_their_own_question(self):
        self.maps_and_removes()


class FakeWrongAnswerPlay(FakeRouterPlay):
    ROUTER = "fake-wrong"

    def test_answers_to_other_questions_are_no_answer(self):
        self.maps_and_removes()


class FakeShortPlay(FakeRouterPlay):
    ROUTER = "fake-short"

    def test_four_byte_replies_are_no_answer(self):
        self.says_no_router_and_leaves_nothing()


class FakeNonCanonicalPlay(FakeRouterPlay):
    ROUTER = "fake-noncanonical"

    def test_an_address_in_another_form_is_no_answer(self):
        self.says_no_router_and_leaves_nothing()


class FakeForgetfulPlay(FakeRouterPlay):
    ROUTER = "fake-forget"

    def test_a_restarted_router_is_asked_again(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        line = self.internet_line(server.program)
        k.wait_until(lambda: "restart" in self.lab.fake_said(), 5, "the router's restart")
        restarted = time.monotonic()
        # Its 4 s lease is renewed at 2 s: the renewal maps again.
        k.wait_until(lambda: self.lab.fake_said().count("mapped %s" % HOME) >= 2, 10, "the mapping asked again")
        k.wait_until(lambda: PORT in self.lab.forwarded_ports()[0], 5, "the mapping again")
        again = time.monotonic() - restarted
        self.assertEqual(line, self.internet_lines(server.program)[-1])
        ended_at, status, took = self.end_with_escape(server)
        removed = self.wait_until_nothing_left(ended_at)
        self.assertEqual(0, status)
        self.measured(ending="Escape", mapping=mapped, line=line, mapped_again_after_restart=again, removal=removed,
                      exit=status, ended=took)


class FakeNewAddressPlay(FakeRouterPlay):
    ROUTER = "fake-new-address"

    def test_a_new_outside_address_is_shown(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        self.assertEqual("Internet: 11.22.33.2:%d" % PORT, self.internet_line(server.program))
        k.wait_until(lambda: "outside address now" in self.lab.fake_said(), 5, "the new outside address")
        changed = time.monotonic()
        line = "Internet: 11.22.33.3:%d" % PORT
        shown = self.wait_for_line(server.program, line, timeout=10) - changed
        ended_at, status, took = self.end_with_escape(server)
        removed = self.wait_for_removal(ended_at)
        self.assertEqual(0, status)
        self.measured(ending="Escape", mapping=mapped, line=line, shown_after_change=shown, removal=removed,
                      exit=status, ended=took)


class FakeLapsePlay(FakeRouterPlay):
    ROUTER = "fake-lapse"

    def test_a_lapsed_lease_ends_in_a_true_line(self):
        server = self.start_server()
        mapped = self.wait_for_lease(server.program)
        self.assertEqual("Internet: 11.22.33.2:%d" % PORT, self.internet_line(server.program))
        # The router falls silent; its 2 s lease runs out unrenewed.
        k.wait_until(lambda: "ran out" in self.lab.fake_said(), 10, "the lease to run out")
        lapsed = time.monotonic()
        shown = self.wait_for_line(server.program, NO_ROUTER, timeout=20) - lapsed
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        ended_at, status, took = self.end_with_escape(server)
        self.assertEqual(0, status)
        self.measured(ending="Escape", mapping=mapped, line=NO_ROUTER, shown_after_lapse=shown, exit=status,
                      ended=took)


if __name__ == "__main__":
    unittest.main()
