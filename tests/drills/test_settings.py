"""Settings files that are huge, binary, negative or out of range. The port's
low 16 bits name the port; what does not read as a number gives 80; the
address is the first word, cut to 253 characters. Each program must then do
what that setting implies, and exit 0. A missing file's line must be readable
on standard output while the program still waits or plays."""

import os
import subprocess
import time
import unittest

import kestrova_e2e as k
from drill_support import DrillCase, listening_ports, sparse_file

HUGE = 4 << 30  # sparse: zeros on no disk
BINARY = bytes([0xff, 0xfe, 0x00, 0x07]) + bytes(range(256)) * 4


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_port(run_dir, port):
    """PORTA.txt settings that name `port` in unusual ways, by case name."""
    path = os.path.join(run_dir.path, "PORTA.txt")
    return {
        "out_of_range": lambda: write(path, b"%d\n" % (port + 3 * 65536)),
        "negative": lambda: write(path, b"%d\n" % (port - 65536)),
        "huge_after_the_number": lambda: sparse_file(path, b"%d\n" % port, HUGE),
    }


class ServerSettings(DrillCase):
    def serve_one_client(self, server, port):
        # `server` is the program itself: no window is needed here.
        """A client plays a few frames on the port, then leaves: the server ends well."""
        peer = self.bench.scripted_client(port)
        peer.states.wait_for(5, 15)
        peer.close()
        self.assertNoticeThenExit(server, time.monotonic())

    def test_port_named_oddly(self):
        for case in ("out_of_range", "negative", "huge_after_the_number"):
            with self.subTest(case):
                port = k.free_port()
                display = self.bench.display()
                run_dir = self.bench.run_dir(None)
                write_port(run_dir, port)[case]()
                server = self.bench.start_server(run_dir, display)
                k.wait_listening(server, port)
                self.serve_one_client(server, port)

    def test_port_zero_is_chosen_by_the_system(self):
        # No client would know where to look; the drill does.
        display = self.bench.display()
        run_dir = self.bench.run_dir(0)
        server = self.bench.start_server(run_dir, display)
        ports = k.wait_until(lambda: listening_ports(server.pid), 15, "the server listening")
        self.serve_one_client(server, ports.pop())

    def test_no_number_means_port_80(self):
        # Port 80 serves when this user may bind it and nobody holds it;
        # otherwise the bind fails, which ends the game after its notice.
        cases = {
            "binary": lambda path: write(path, BINARY),
            "too_large_for_an_int": lambda path: write(path, b"99999999999999999999\n"),
            "huge_of_zeros": lambda path: sparse_file(path, b"", HUGE),
        }
        for case, make in cases.items():
            with self.subTest(case):
                display = self.bench.display()
                run_dir = self.bench.run_dir(None)
                make(os.path.join(run_dir.path, "PORTA.txt"))
                taken = k.is_listening(80)
                server = self.bench.start_server(run_dir, display)
                started = server.started
                deadline = time.monotonic() + 10
                while not taken and 80 not in listening_ports(server.pid):
                    if not server.running() or time.monotonic() > deadline:
                        break
                    time.sleep(0.05)
                if not taken and 80 in listening_ports(server.pid):
                    self.serve_one_client(server, 80)
                else:
                    self.assertNoticeThenExit(server, started)


class ClientSettings(DrillCase):
    def test_port_named_oddly(self):
        for case in ("out_of_range", "negative", "huge_after_the_number"):
            with self.subTest(case):
                port = k.free_port()
                peer = self.bench.scripted_server(port)
                display = self.bench.display()
                run_dir = self.bench.run_dir(None)
                write_port(run_dir, port)[case]()
                client = self.bench.start_client(run_dir, display)
                peer.accept()
                peer.actions.wait_for(5, 15)
                peer.close()
                self.assertNoticeThenExit(client, time.monotonic())

    def test_address_files(self):
        # (case, file head, file size or None, whether the address reaches the server)
        cases = [
            ("huge_word_of_zeros", b"", HUGE, False),
            ("address_then_huge", b"127.0.0.1\n", HUGE, True),
            ("binary", BINARY, None, False),
            ("long_word", b"127.0.0.1.and.a.long.tail\n", None, False),
        ]
        for case, head, size, reaches in cases:
            with self.subTest(case):
                port = k.free_port()
                peer = self.bench.scripted_server(port)
                display = self.bench.display()
                run_dir = self.bench.run_dir(port, address=None)
                path = os.path.join(run_dir.path, "IP-SERVIDOR.txt")
                if size:
                    sparse_file(path, head, size)
                else:
                    write(path, head)
                client = self.bench.start_client(run_dir, display)
                if reaches:
                    peer.accept()
                    peer.actions.wait_for(5, 15)
                    peer.close()
                    self.assertNoticeThenExit(client, time.monotonic())
                else:
                    self.assertNoticeThenExit(client, client.started)


class DiagnosticsBeforeWaiting(DrillCase):
    """A missing settings file is reported on standard output while the program
    waits for or plays with its peer, not only when it ends: a pipe or a file
    buffers what the program prints, and a player may end a waiting server."""

    OUTPUTS = [("pipe", True), ("file", False)]

    def test_server_without_port_file(self):
        # Without PORTA.txt the server takes port 80: in a network namespace of
        # its own nobody holds that port, and root may bind it.
        if os.geteuid() != 0:
            self.skipTest("port 80 in a network namespace of its own needs root")
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            self.skipTest("this machine gives no network namespace of its own (unshare --net)")
        for name, pipe in self.OUTPUTS:
            with self.subTest(name):
                server = self.bench.start(k.SERVER_BINARY, self.bench.run_dir(None), self.bench.display(),
                                          wrapper=["unshare", "--net"], stdout_pipe=pipe)
                k.wait_until(lambda: 80 in listening_ports(server.pid), 15, "the server waiting on port 80")
                k.wait_until(lambda: k.PORT_FILE_LINE + "\n" in server.stdout(), 5,
                             "the missing port file's line")
                self.assertIn(80, listening_ports(server.pid), "the server still waiting for its client")
                server.stop()

    def test_client_without_address_file(self):
        # Without IP-SERVIDOR.txt the client connects to localhost.
        for name, pipe in self.OUTPUTS:
            with self.subTest(name):
                port = k.free_port()
                peer = self.bench.scripted_server(port)
                client = self.bench.start(k.CLIENT_BINARY, self.bench.run_dir(port, address=None),
                                          self.bench.display(), stdout_pipe=pipe)
                peer.accept()
                peer.actions.wait_for(5, 15)
                k.wait_until(lambda: k.ADDRESS_FILE_LINE + "\n" in client.stdout(), 5,
                             "the missing address file's line")
                self.assertTrue(client.running(), "the client still playing")
                client.stop()


if __name__ == "__main__":
    unittest.main()
