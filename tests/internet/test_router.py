"""The home network lab's routers, asked by the routers' own clients (Debian's
upnpc and natpmpc) from the player's computer: each router kind does what the
game's cases take it to do. A mapping opens the port to the friend on the
internet side and its removal closes it; a pinhole opens the home computer's
IPv6 address; the router that answers neither, the one behind carrier-grade
NAT and the one that forwards nothing behave as their names say. Everything
runs inside the lab's namespaces (homelab.py). Needs root."""

import os
import re
import time
import unittest

from homelab import FRIEND6, HOME, HOME6, NEXT, LabCase

PORT = 27015


def desc_url(out):
    """The router's description address that upnpc found, for the calls after
    the first: they need not discover it again."""
    m = re.search(r"desc: (\S+)", out)
    return m.group(1) if m else None


class UPnPRouter(LabCase):
    ROUTER = "upnp"

    def test_mapping_opens_the_port_and_removal_closes_it(self):
        wan = self.lab.kind.wan
        self.assertClosedFromOutside(wan, PORT)
        status, out = self.upnpc("-e", "kestrova", "-a", HOME, str(PORT), str(PORT), "TCP", "3600")
        self.assertEqual(0, status, out)
        self.assertIn("ExternalIPAddress = %s" % wan, out)
        self.assertIn("is redirected to internal %s:%d" % (HOME, PORT), out)
        [(proto, outside, inside, inside_port, expiry, desc)] = self.lab.leases()
        self.assertEqual(("TCP", str(PORT), HOME, str(PORT), "kestrova"), (proto, outside, inside, inside_port, desc))
        self.assertAlmostEqual(time.time() + 3600, int(expiry), delta=60)
        self.assertEqual(({PORT}, set()), self.lab.forwarded_ports())
        # The friend reaches the game's port, and the home computer sees the
        # friend's own address: the router forwards, it does not proxy.
        self.assertReachesHome(wan, PORT, self.lab.kind.friend)

        status, out = self.upnpc("-u", desc_url(out), "-d", str(PORT), "TCP")
        self.assertEqual(0, status, out)
        self.assertEqual([], self.lab.leases())
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertClosedFromOutside(wan, PORT)

    def test_secure_mode_maps_only_the_asking_computer(self):
        status, out = self.upnpc("-a", NEXT, str(PORT), str(PORT), "TCP", "3600")
        # 718 (ConflictInMappingEntry) from miniupnpd 2.3.1, 606 (Action not
        # authorized) from 2.3.9 on.
        self.assertRegex(out, r"failed with code (718|606)")
        self.assertEqual([], self.lab.leases())

    def test_a_port_outside_the_allowed_range_is_refused(self):
        status, out = self.upnpc("-a", HOME, "80", "80", "TCP", "3600")
        self.assertIn("606", out)
        self.assertEqual([], self.lab.leases())

    def test_no_natpmp(self):
        status, out = self.natpmpc("-a", str(PORT), str(PORT), "tcp", "3600")
        self.assertNotEqual(0, status, out)
        self.assertEqual([], self.lab.leases())

    def test_pinhole_opens_the_home_computers_ipv6_address(self):
        self.assertClosedFromOutside(HOME6, PORT)
        status, out = self.upnpc("-6", "-A", "", "0", HOME6, str(PORT), "TCP", "3600")
        self.assertEqual(0, status, out)
        m = re.search(r"Pinhole ID = (\d+)", out)
        self.assertIsNotNone(m, out)
        self.assertEqual((set(), {PORT}), self.lab.forwarded_ports())
        self.assertReachesHome(HOME6, PORT, FRIEND6)

        status, out = self.upnpc("-6", "-u", desc_url(out), "-D", m.group(1))
        self.assertEqual(0, status, out)
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertClosedFromOutside(HOME6, PORT)


class NatPmpRouter(LabCase):
    ROUTER = "natpmp"

    def test_mapping_opens_the_port_and_removal_closes_it(self):
        wan = self.lab.kind.wan
        self.assertClosedFromOutside(wan, PORT)
        status, out = self.natpmpc("-a", str(PORT), str(PORT), "tcp", "3600")
        self.assertEqual(0, status, out)
        self.assertIn("Public IP address : %s" % wan, out)
        # libnatpmp's client spells "lifetime" its own way on some releases.
        self.assertRegex(out, r"Mapped public port %d protocol TCP to local port %d li\w*time 3600" % (PORT, PORT))
        [lease] = self.lab.leases()
        self.assertEqual(("TCP", str(PORT), HOME, str(PORT)), lease[:4])
        self.assertEqual(({PORT}, set()), self.lab.forwarded_ports())
        self.assertReachesHome(wan, PORT, self.lab.kind.friend)

        status, out = self.natpmpc("-a", str(PORT), str(PORT), "tcp", "0")
        self.assertEqual(0, status, out)
        self.assertEqual([], self.lab.leases())
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertClosedFromOutside(wan, PORT)

    def test_no_upnp(self):
        status, out = self.upnpc("-l")
        self.assertIn("No IGD UPnP Device found", out)


class SilentRouter(LabCase):
    ROUTER = "silent"

    def test_neither_protocol_answers_and_the_home_network_still_works(self):
        started = time.monotonic()
        status, out = self.natpmpc("-a", str(PORT), str(PORT), "tcp", "3600")
        self.assertNotEqual(0, status, out)
        # Nothing listens for NAT-PMP on the router: it says so at once.
        self.assertLess(time.monotonic() - started, 5)
        status, out = self.upnpc("-l")
        self.assertIn("No IGD UPnP Device found", out)
        self.assertClosedFromOutside(self.lab.kind.wan, PORT)
        self.assertReachesHome(HOME, PORT, NEXT, where="next")


class CarrierGradeNatRouter(LabCase):
    ROUTER = "cgnat"

    def test_the_router_cannot_map_behind_a_shared_address(self):
        status, out = self.upnpc("-s")
        # The router gives no outside address (miniupnpd 2.3.1), or gives the
        # shared one, which upnpc then calls reserved (2.3.9 and later).
        if "ExternalIPAddress = %s" % self.lab.kind.wan in out:
            self.assertIn("reserved IP address (%s)" % self.lab.kind.wan, out)
        status, out = self.upnpc("-u", desc_url(out), "-a", HOME, str(PORT), str(PORT), "TCP", "3600")
        self.assertNotIn("is redirected to internal", out)
        status, out = self.natpmpc("-a", str(PORT), str(PORT), "tcp", "3600")
        self.assertNotEqual(0, status, out)
        self.assertEqual([], self.lab.leases())
        self.assertEqual((set(), set()), self.lab.forwarded_ports())
        self.assertClosedFromOutside(self.lab.kind.wan, PORT)


class DeafRouter(LabCase):
    ROUTER = "deaf"

    def test_says_mapped_but_forwards_nothing(self):
        status, out = self.upnpc("-a", HOME, str(PORT), str(PORT), "TCP", "3600")
        self.assertEqual(0, status, out)
        self.assertIn("is redirected to internal %s:%d" % (HOME, PORT), out)
        self.assertEqual(1, len(self.lab.leases()))
        self.assertClosedFromOutside(self.lab.kind.wan, PORT)


class StallingRouter(LabCase):
    ROUTER = "stalling"

    def test_answers_discovery_then_never_answers_its_calls(self):
        started = time.monotonic()
        status, out = self.upnpc("-l")
        self.assertIn("desc: http://", out)
        self.assertIn("No valid UPNP Internet Gateway Device found", out)
        # Discovery (2 s), then the description fetch waits out its time-out.
        self.assertGreater(time.monotonic() - started, 5)


class Fixture(LabCase):
    """The lab itself keeps the traffic rule."""

    ROUTER = "silent"

    def test_refuses_to_start_a_program_outside_its_namespaces(self):
        for where in ("host", None, "kestrova"):
            with self.assertRaisesRegex(RuntimeError, "refusing"):
                self.lab.spawn(where, ["true"])
            with self.assertRaisesRegex(RuntimeError, "refusing"):
                self.lab.run(where, ["true"])

    def test_programs_run_in_their_own_namespace(self):
        listener = self.listen("home", PORT)
        self.assertTrue(self.lab.is_inside(listener.pid, "home"))
        self.assertFalse(self.lab.is_inside(listener.pid, "router"))

    def test_counts_what_home_asks_of_routers(self):
        self.assertEqual(0, self.lab.router_questions())
        self.upnpc("-l")
        asked = self.lab.router_questions()
        self.assertGreater(asked, 0, "UPnP discovery went uncounted")
        self.natpmpc()
        self.assertGreater(self.lab.router_questions(), asked, "a NAT-PMP question went uncounted")

    def test_closing_removes_the_namespaces(self):
        names = list(self.lab.namespaces.values())
        self.lab.close()
        self.assertEqual([], [n for n in names if os.path.exists("/run/netns/" + n)])
        with self.assertRaisesRegex(RuntimeError, "refusing"):
            self.lab.run("home", ["true"])


if __name__ == "__main__":
    unittest.main()
