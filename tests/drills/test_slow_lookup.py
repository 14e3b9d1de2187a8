"""A host name whose DNS server never answers: the client started with a link
naming it shows its connecting notice and keeps its window answering while
the lookup hangs, and Escape ends it at once with status 0, the lookup still
unanswered.

The client runs in a network namespace of its own, with loopback alone, whose
resolv.conf names a server on a loopback address where the namespace's own
firewall (nftables) drops every DNS packet: nothing leaves the namespace, and
the lookup waits out the resolver's time-outs (15 s or more). Needs root
(network namespaces) and nft."""

import os
import time

import kestrova_e2e as k
from drill_support import DrillCase, sanitizer_reports, watch_exit

DEAD_SERVER = "127.0.0.2"
# The resolver's patience: 5 s a try, three tries, so the lookup outlasts the test.
RESOLV_CONF = "nameserver %s\noptions timeout:5 attempts:3\n" % DEAD_SERVER


DROP_DNS = [
    "add table inet kestrova",
    "add chain inet kestrova input { type filter hook input priority 0; }",
    "add rule inet kestrova input udp dport 53 drop",
    "add rule inet kestrova input tcp dport 53 drop",
]


class SlowLookup(DrillCase):
    def setUp(self):
        super().setUp()
        k.skip_without_namespaces(self, nft=True)
        tag = "%d-%d" % (os.getpid(), time.monotonic_ns() % 100000)
        self.ns = k.make_namespace("kestrova-d-" + tag, self.addCleanup)
        k.add_nft_rules(self.ns, DROP_DNS)
        k.set_resolv_conf(self.ns, RESOLV_CONF, self.addCleanup)

    def test_escape_during_a_lookup_that_never_ends(self):
        # Under a window manager, which pings windows as a player's desktop does.
        display = self.bench.display(window_manager=True)
        client = k.client_side(self.bench, 27015, display=display, args=["kestrova://jogo.kestrova.test:27015"],
                               wrapper=k.netns_exec(self.ns))
        watch_exit(client.program)
        client.wait_for_picture(k.shows_connecting_notice, 10, "the connecting notice")
        # Well into the lookup, which gives up after 15 s at the soonest.
        for _ in range(3):
            time.sleep(1)
            self.assertTrue(client.program.running(), "the lookup ended early")
            answered = client.display.ping(client.window, timeout=1.0)
            self.assertIsNotNone(answered, "the window did not answer during the lookup")
        client.focus()
        pressed = time.monotonic()
        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(5), "exit status")
        self.assertLess(client.program.ended - pressed, 1.5, "the client waited for the lookup")
        self.assertEqual([], sanitizer_reports(client.program))
