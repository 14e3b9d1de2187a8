"""A game that cannot start: the server's port taken, the server's address
unresolvable. Each shows its notice for 5 s and exits 0."""

import socket
import unittest

import kestrova_e2e as k
from drill_support import DrillCase


class PortTaken(DrillCase):
    CASES = [
        ("every_address", "0.0.0.0"),
        ("loopback_only", "127.0.0.1"),
    ]

    def test_server_on_a_taken_port(self):
        for name, address in self.CASES:
            with self.subTest(name):
                port = k.free_port()
                holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                self.addCleanup(holder.close)
                holder.bind((address, port))
                holder.listen(1)
                server = k.server_side(self.bench, port)
                # One frame, then the failed send's notice: 5 s from the start.
                self.assertNoticeThenExit(server.program, server.program.started)


class AddressUnresolvable(DrillCase):
    # The .invalid domain never resolves; the others are no names at all.
    CASES = ["nohost.invalid", "256.256.256.256", "-", "a..b"]

    def test_client_with_an_unresolvable_address(self):
        for address in self.CASES:
            with self.subTest(address):
                client = k.client_side(self.bench, k.free_port(), address=address)
                self.assertNoticeThenExit(client.program, client.program.started)


if __name__ == "__main__":
    unittest.main()
