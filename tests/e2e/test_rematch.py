"""The next game on a port. A server started as soon as the last game on its
port has ended waits for its client and serves a new game at once; a second
server started while a game runs there cannot have the port: it shows its
notice, exits 0 about 5 s later, and the game goes on.

Under wine the second-server case cannot hold: wine's sockets always reuse
addresses, so there it says nothing about Windows and is skipped."""

import socket
import time
import unittest

import kestrova_e2e as k

# A refused connect comes back at once; a port that still listened would
# accept, and one that dropped the attempt would keep it waiting.
REFUSED_WITHIN = 1.0


class NextGame(k.KestrovaTestCase):
    def first_game(self, display, run_dir, frames=5, answer=False):
        """A server on the port, a few frames into a game with a scripted
        client. Unless told to answer on its own, the client leaves the last
        state unanswered, so the server waits with nothing unread, as it
        does between two of a real client's frames."""
        server = self.bench.start_server(run_dir, display)
        k.wait_listening(server, run_dir.port)
        peer = self.bench.scripted_client(run_dir.port, answer=answer)
        for frame in range(1, frames + 1):
            peer.states.wait_for(frame, 15)
            if frame < frames and not answer:
                peer.send_action(0)
        return server, peer

    def assertServesAtOnce(self, display, run_dir):
        """A server started now in the same place binds, waits, and sends the
        exact first state of a new game to the client that comes."""
        server = self.bench.start_server(run_dir, display)
        k.wait_listening(server, run_dir.port)
        peer = self.bench.scripted_client(run_dir.port)
        states = peer.states.wait_for(3, 15)
        self.assertEqual(k.FIRST_STATE, states[0][1])
        self.assertTrue(server.running())
        server.stop()

    def test_server_started_again_right_after_its_game(self):
        # How the server left, and whether the client is still there. A client
        # that sends nothing more leaves the server's side of the connection
        # lingering: in FIN_WAIT2 while it stays, in TIME_WAIT once it closes.
        cases = [
            ("escape, client still there", "escape", False, k.TCP_FIN_WAIT2),
            ("escape, client gone", "escape", True, k.TCP_TIME_WAIT),
            ("killed, client still there", "kill", False, k.TCP_FIN_WAIT2),
            ("killed, client gone", "kill", True, k.TCP_TIME_WAIT),
        ]
        for name, ending, client_closes, lingering in cases:
            with self.subTest(name):
                display = self.bench.display()
                run_dir = self.bench.run_dir(k.free_port())
                server, peer = self.first_game(display, run_dir)
                if ending == "escape":
                    # Taken while the server waits for the answer to its last
                    # state, which ends it there and then: every earlier
                    # state has had its answer read, and nothing is unread.
                    display.focus(display.find_window(k.SERVER_TITLE))
                    display.press("Escape")
                    self.assertEqual(0, server.wait(10))
                else:
                    server.kill()
                k.wait_until(lambda: peer.states.closed, 5, "the client to see the server go")
                if client_closes:
                    peer.close()
                k.wait_until(lambda: lingering in k.connection_states(run_dir.port), 5,
                             "the old connection lingering in state %s" % lingering)
                self.assertServesAtOnce(display, run_dir)

    def test_server_started_again_after_a_game_to_ten(self):
        # Both paddles leave the middle and the server serves whenever the
        # ball is at rest: the client's points come by themselves.
        display = self.bench.display()
        run_dir = self.bench.run_dir(k.free_port())
        server, peer = self.first_game(display, run_dir, answer=True)
        display.focus(display.find_window(k.SERVER_TITLE))
        display.key_down("space")
        display.key_down("Up")
        peer.action = -1
        self.assertEqual(0, server.wait(200))
        display.key_up("Up")
        display.key_up("space")
        final = k.parse_state(peer.states.texts()[-1])
        self.assertIn(10, final[6:8], "the last state carries the winning score")
        # The server ended after reading the answer to that state; the
        # scripted client sends nothing more, so the connection lingers.
        k.wait_until(lambda: k.TCP_FIN_WAIT2 in k.connection_states(run_dir.port), 5,
                     "the old connection lingering in FIN_WAIT2")
        self.assertServesAtOnce(display, run_dir)


class SecondServer(k.KestrovaTestCase):
    def assertRefusedAtOnce(self, port):
        started = time.monotonic()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        self.assertLess(time.monotonic() - started, REFUSED_WITHIN)

    def assertEndsWithNotice(self, second, first_still_playing):
        """The second server's first frame fails: its notice on the bare field,
        status 0 about 5 s after its start; meanwhile the first one runs on."""
        picture = second.wait_for_picture(k.shows_disconnection_notice, k.NOTICE_HIGH,
                                          "the second server's disconnection notice")
        self.assertEqual([], k.field_problems(picture))
        while second.program.running():
            self.assertTrue(first_still_playing(), "the first game stopped")
            time.sleep(0.1)
        self.assertEqual(0, second.program.wait(1))
        self.assertTookBetween(second.program.ended - second.program.started, k.NOTICE_LOW, k.NOTICE_HIGH,
                               "the second server from its start to its exit")

    def test_second_server_while_a_game_runs(self):
        first, peer = k.server_with_scripted_client(self.bench, states=5, timeout=15)
        port = first.run_dir.port

        second = k.server_side(self.bench, port)

        def first_game_goes_on():
            # Nothing takes the port: neither server listens while they play.
            return first.program.running() and not peer.states.closed and not k.is_listening(port)

        self.assertEndsWithNotice(second, first_game_goes_on)
        self.assertRefusedAtOnce(port)
        count = len(peer.states)
        peer.states.wait_for(count + 15, 5)
        self.assertEqual(k.FIRST_STATE, peer.states.texts()[0])

    def test_second_server_while_the_first_waits(self):
        first = k.listening_server(self.bench)
        port = first.run_dir.port

        second = k.server_side(self.bench, port)
        self.assertEndsWithNotice(second, lambda: first.program.running() and k.is_listening(port))
        # The first server is still the one waiting, and serves its client.
        peer = self.bench.scripted_client(port)
        self.assertEqual(k.FIRST_STATE, peer.states.wait_for(1, 15)[0][1])
        self.assertRefusedAtOnce(port)


if __name__ == "__main__":
    unittest.main()
