"""What the client says while it connects and when it cannot: cause by cause,
the real client, each case in a network namespace of its own with loopback
alone, where nothing leaves the namespace. Each case's last lines, under the
connecting notice and on standard output: where it connected, where that
address came from, and why it failed; then the notice's 5 s and status 0.

  refused        nothing listens on the port
  silent         the namespace's firewall drops the connect: 20 s, no answer
  unknown name   the namespace's resolver has no server: the name is not found
  no route       an address no route leads to: said at once
  switched off   a computer on the namespace's LAN that answers nothing, not
                 even ARP: the system gives up after about 3 s, the client
                 tries again until its 20 s are spent
  no file        no IP-SERVIDOR.txt: the default address, and why
  link in file   the join link pasted into IP-SERVIDOR.txt, its port taken

Needs root (network namespaces) and nft."""

import os
import threading
import time

import kestrova_e2e as k
from drill_support import DrillCase, sanitizer_reports

PORT = 27015
LINK_PORT = 27016
SILENT_LIMIT = 20.0
# What a loaded machine adds to the 20 s, and what at once means.
LEEWAY = 1.5
AT_ONCE = 5.0


# (case, IP-SERVIDOR.txt or None for none, the namespace's firewall rules,
#  the lines expected on standard output in their order, seconds from the
#  start to the failure: (low, high)). A port read from PORTA.txt comes once
#  the address has resolved, so "Conectando a HOST..." comes first without it.
CASES = [
    ("refused", "127.0.0.1", [],
     ["Endereco de IP-SERVIDOR.txt.", "Conectando a 127.0.0.1:%d..." % PORT,
      "Falhou: recusado, nada escuta nessa PORTA."], (0, AT_ONCE)),
    ("silent", "127.0.0.1", ["add rule inet kestrova input tcp dport %d drop" % PORT],
     ["Endereco de IP-SERVIDOR.txt.", "Conectando a 127.0.0.1:%d..." % PORT,
      "Falhou: sem resposta em 20 s."], (SILENT_LIMIT - 1.0, SILENT_LIMIT + LEEWAY)),
    ("unknown name", "jogo.kestrova.test", [],
     ["Conectando a jogo.kestrova.test...", "Endereco de IP-SERVIDOR.txt.", "Falhou: nome nao encontrado."],
     (0, AT_ONCE)),
    ("no route", "10.77.0.9", [],
     ["Endereco de IP-SERVIDOR.txt.", "Conectando a 10.77.0.9:%d..." % PORT, "Falhou: sem rota ate o SERVIDOR."],
     (0, AT_ONCE)),
    ("switched off", "10.78.0.9", [],
     ["Endereco de IP-SERVIDOR.txt.", "Conectando a 10.78.0.9:%d..." % PORT, "Falhou: sem rota ate o SERVIDOR."],
     (SILENT_LIMIT - 1.0, SILENT_LIMIT + LEEWAY)),
    ("no file", None, [],
     ["Erro ao abrir o arquivo IP-SERVIDOR.txt !", "Sem IP-SERVIDOR.txt: endereco padrao.",
      "Conectando a localhost:%d..." % PORT, "Falhou: recusado, nada escuta nessa PORTA."], (0, AT_ONCE)),
    ("link in file", "kestrova://127.0.0.1:%d" % LINK_PORT, [],
     ["Conectando a 127.0.0.1:%d..." % LINK_PORT, "Endereco de IP-SERVIDOR.txt.",
      "Falhou: recusado, nada escuta nessa PORTA."], (0, AT_ONCE)),
]

FIREWALL = [
    "add table inet kestrova",
    "add chain inet kestrova input { type filter hook input priority 0; }",
]


class ConnectLines(DrillCase):
    def setUp(self):
        super().setUp()
        k.skip_without_namespaces(self, nft=True)

    def namespace(self, index, rules):
        name = k.make_namespace("kestrova-c-%d-%d-%d" % (os.getpid(), index, time.monotonic_ns() % 100000),
                                self.addCleanup)
        k.add_nft_rules(name, (FIREWALL + rules) if rules else [])
        # A LAN: a pair of links whose far end has no address, so nobody
        # answers ARP for 10.78.0.9.
        k.ip("-n", name, "link", "add", "lan0", "type", "veth", "peer", "name", "lan1")
        k.ip("-n", name, "addr", "add", "10.78.0.1/24", "dev", "lan0")
        k.ip("-n", name, "link", "set", "lan0", "up")
        k.ip("-n", name, "link", "set", "lan1", "up")
        # No name server: the resolver asks loopback, where nothing answers.
        k.set_resolv_conf(name, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n", self.addCleanup)
        return name

    def test_each_cause_in_its_words(self):
        runs = []
        for index, (case, address, rules, lines, within) in enumerate(CASES):
            ns = self.namespace(index, rules)
            client = k.client_side(self.bench, PORT, address=address, wrapper=k.netns_exec(ns))
            runs.append((case, client, lines, within, {}))

        def follow(client, lines, seen):
            """When the failure line came, and what the screen showed then."""
            deadline = time.monotonic() + SILENT_LIMIT + 15
            while time.monotonic() < deadline and client.program.running():
                if lines[-1] in client.program.stdout():
                    seen["failed"] = time.monotonic() - client.program.started
                    try:
                        seen["picture"] = client.wait_for_picture(
                            lambda p: len(p.text_lines(k.WAITING_LINES_BOX)) == 3, 5, "the failure's line")
                    except k.Timeout as e:
                        seen["picture"] = str(e)
                    return
                time.sleep(0.05)

        threads = [threading.Thread(target=follow, args=(client, lines, seen), daemon=True)
                   for _, client, lines, _, seen in runs]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(SILENT_LIMIT + 30)
        for case, client, lines, (low, high), seen in runs:
            with self.subTest(case):
                self.assertEqual(0, client.program.wait(k.NOTICE_HIGH + 10), "exit status")
                printed = client.program.stdout().splitlines()
                print("%s, failed after %s s: %s" % (case, "%.1f" % seen["failed"] if "failed" in seen else "-",
                                                     " | ".join(printed)))
                found = [line for line in printed if line in lines]
                self.assertEqual(lines, found[-len(lines):] if found else [], "the lines on standard output")
                self.assertIn("failed", seen, "no failure line before the client ended")
                self.assertTrue(low <= seen["failed"] <= high,
                                "failed after %.1f s, expected %.1f to %.1f s" % (seen["failed"], low, high))
                picture = seen.get("picture")
                self.assertNotIsInstance(picture, str, picture)
                self.assertTrue(k.shows_connecting_notice(picture), "the connecting notice, kept as it is")
                self.assertEqual([], sanitizer_reports(client.program))


if __name__ == "__main__":
    import unittest
    unittest.main()
