"""Joining by link or address: the client started with kestrova://HOST:PORT,
HOST:PORT or HOST connects there and nowhere else; a link it cannot use is
refused in its window, with status 2, and nothing is connected to. The server
takes --internet and refuses any other argument the same way. Ctrl+C in the
waiting server's window puts its join link on the clipboard."""

import ipaddress
import socket
import subprocess
import time

import kestrova_e2e as k

# The files point nowhere a client could connect: only the argument can lead it.
NOWHERE = "kestrova.invalid"


def shows_refusal(picture):
    """The refusal notice: "Endereco invalido." (or the server's), its reason
    and the closing line, several lines of text."""
    return len(k.notice_shape(picture)) >= 3


class ClientJoins(k.KestrovaTestCase):
    def join(self, argument, file_port):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        client = k.client_side(self.bench, file_port, address=NOWHERE, args=[argument % {"port": port}])
        peer.accept()
        peer.actions.wait_for(3, 10)
        self.assertTrue(client.program.running())
        return client

    def test_link(self):
        self.join("kestrova://127.0.0.1:%(port)d", file_port=1)

    def test_link_with_trailing_slash(self):
        self.join("kestrova://127.0.0.1:%(port)d/", file_port=1)

    def test_host_and_port(self):
        self.join("localhost:%(port)d", file_port=1)

    def test_host_alone_takes_the_port_file(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        client = k.client_side(self.bench, port, address=NOWHERE, args=["127.0.0.1"])
        peer.accept()
        peer.actions.wait_for(3, 10)
        self.assertTrue(client.program.running())

    def test_real_server_over_ipv6(self):
        if not socket.has_ipv6:
            self.skipTest("no IPv6 on this machine")
        server = k.listening_server(self.bench)
        client = k.client_side(self.bench, 1, address=NOWHERE,
                               args=["kestrova://[::1]:%d" % server.run_dir.port])
        client.wait_for_picture(k.paddles_at_start, 10, "the game under way on the client")
        self.assertTrue(server.program.running())


class BadArguments(k.KestrovaTestCase):
    def refused(self, binary, argument, port):
        start = k.server_side if binary == k.SERVER_BINARY else k.client_side
        side = start(self.bench, port, args=[argument])
        side.wait_for_picture(shows_refusal, 10, "the refusal notice")
        started = side.program.started
        status = side.program.wait(k.NOTICE_HIGH + 5)
        self.assertEqual(k.BAD_ARGUMENTS_STATUS, status)
        self.assertTookBetween(side.program.ended - started, k.NOTICE_LOW, k.NOTICE_HIGH, "the notice's pause")
        return side

    def test_bad_links_connect_nowhere(self):
        port = k.free_port()
        listener = self.bench.listener(port)
        listener.setblocking(False)
        for link in ["kestrova://127.0.0.1:%d/sala" % port, "kestrova://jogador@127.0.0.1:%d" % port,
                     "kestrova://127.0.0.1:0", "http://127.0.0.1:%d" % port]:
            with self.subTest(link=link):
                side = self.refused(k.CLIENT_BINARY, link, port)
                self.assertIn("Uso: kestrova-cliente", side.program.stdout())
                self.assertIn("Endereco invalido.", side.program.stdout(), "the reason on standard output")
                with self.assertRaises(BlockingIOError, msg="the client connected"):
                    listener.accept()

    def test_server_refuses_an_unknown_argument(self):
        port = k.free_port()
        side = self.refused(k.SERVER_BINARY, "--lan", port)
        self.assertIn("Uso: kestrova-servidor", side.program.stdout())
        self.assertFalse(k.is_listening(port), "the server listened")

    def test_help_and_version_answer_and_end(self):
        display = self.bench.display()
        for binary in (k.CLIENT_BINARY, k.SERVER_BINARY):
            for argument, expected in (("--help", "Uso: %s" % binary), ("-h", "Uso: %s" % binary),
                                       ("--version", "%s 1." % binary)):
                with self.subTest(binary=binary, argument=argument):
                    programs = k.programs_for(binary)
                    run_dir = self.bench.run_dir(k.free_port(), assets_dir=programs.directory)
                    program = self.bench.start(binary, run_dir, display, programs=programs, args=[argument])
                    self.assertEqual(0, program.wait(30), "exit status")
                    self.assertIn(expected, program.stdout())

    def test_server_takes_internet(self):
        server = k.listening_server(self.bench, args=["--internet"])
        self.assertTrue(server.program.running())


def offered_addresses():
    """This machine's addresses as the waiting screen offers them: LAN IPv4
    addresses but loopback and link-local, global IPv6 ones."""
    out = subprocess.run(["ip", "-o", "addr", "show", "up"], capture_output=True, text=True, check=True).stdout
    v4, v6 = [], []
    for line in out.splitlines():
        fields = line.split()
        family, address = fields[2], ipaddress.ip_interface(fields[3]).ip
        if family == "inet" and not (address.is_loopback or address.is_link_local or address.is_unspecified):
            v4.append(str(address))
        elif family == "inet6" and address in ipaddress.ip_network("2000::/3"):
            v6.append(str(address))
    return v4 + v6


class JoinLink(k.KestrovaTestCase):
    def clipboard(self, display):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=display.env,
                                capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def test_ctrl_c_copies_the_link(self):
        server = k.listening_server(self.bench)
        port = server.run_dir.port
        addresses = offered_addresses()
        server.focus()
        server.display.xdotool("key", "--window", str(server.window), "ctrl+c")
        if not addresses:
            self.skipTest("this machine has no address to give out, so there is no link to copy")
        first = addresses[0]
        host = "[%s]" % first if ":" in first else first
        expected = "kestrova://%s:%d" % (host, port)
        k.wait_until(lambda: self.clipboard(server.display) == expected, 5, "the link on the clipboard")
        # The link leads to the server.
        client = k.client_side(self.bench, 1, address=NOWHERE, args=[expected.replace(host, "127.0.0.1")])
        client.wait_for_picture(k.paddles_at_start, 10, "the game under way on the client")

    def test_c_alone_copies_nothing(self):
        server = k.listening_server(self.bench)
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input="antes", env=server.display.env,
                       text=True, check=True, timeout=10)
        server.focus()
        server.display.xdotool("key", "--window", str(server.window), "c")
        time.sleep(0.5)
        self.assertEqual("antes", self.clipboard(server.display))
