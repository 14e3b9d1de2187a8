"""Peers that misbehave on the wire: one sending random bytes in bursts of up
to 64 KiB a frame, one that connects and says nothing, one that half-closes.
The real program on the other end must keep to the game's behaviour, never
crash or hang beyond its 5-second pauses, and exit 0 once the peer is gone."""

import os
import socket
import sys
import time
import unittest

import kestrova_e2e as k
from drill_support import DrillCase, FRAME, NOTICE_HIGH, Noise, playing

NOISE_SECONDS = 10


def seed():
    value = int(os.environ.get("KESTROVA_DRILL_SEED", time.time_ns() % 2 ** 32))
    print("noise seed %d" % value, file=sys.stderr)
    return value


class NoisyPeer(DrillCase):
    def test_server_hears_noise(self):
        port = k.free_port()
        server = k.server_side(self.bench, port)
        k.wait_listening(server.program, port)
        peer = self.bench.scripted_client(port, answer=False)
        noise = Noise(peer.sock, seed())
        self.addCleanup(noise.stop)
        # The noise paces the server as actions would: it keeps playing.
        self.assertAliveFor(server.program, NOISE_SECONDS, "the server under noise")
        self.assertGreater(len(peer.states), NOISE_SECONDS / FRAME / 4, "states sent under noise")
        noise.stop()
        peer.close()
        self.assertNoticeThenExit(server.program, time.monotonic())

    def test_client_hears_noise(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        client = k.client_side(self.bench, port)
        peer.accept()
        noise = Noise(peer.sock, seed())
        self.addCleanup(noise.stop)
        self.assertAliveFor(client.program, NOISE_SECONDS, "the client under noise")
        # It never waits for the server, so it sends an action every frame.
        self.assertGreater(len(peer.actions), NOISE_SECONDS / FRAME / 2, "actions sent under noise")
        noise.stop()
        peer.close()
        self.assertNoticeThenExit(client.program, time.monotonic())


class SilentPeer(DrillCase):
    def test_server_with_a_silent_client(self):
        # Silent for 5 s, the client is lost: the receive times out, the next
        # frame's send fails, and the notice shows for 5 s.
        port = k.free_port()
        server = k.server_side(self.bench, port)
        k.wait_listening(server.program, port)
        peer = self.bench.scripted_client(port, answer=False)
        self.assertEndsWell(server.program, 5 + NOTICE_HIGH + 10)
        self.assertTookBetween(server.program.ended - peer.connected_at, 9.0, 5 + NOTICE_HIGH + 5,
                               "the server from the silent connection to its exit")
        self.assertLessEqual(len(peer.states), 2, "states sent to a silent client")

    def check_client_plays_on(self, port, peer_accept):
        client = k.client_side(self.bench, port)
        peer_accept()
        # The client never waits for the server: it keeps its frames going
        # and still answers its window.
        client.wait_for_picture(playing, 10, "the client playing")
        self.assertAliveFor(client.program, 6, "the client of a silent server")
        client.focus()
        client.display.press("Escape")
        self.assertEndsWell(client.program, 5, "the client after Escape")

    def test_client_with_a_silent_server(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        self.check_client_plays_on(port, peer.accept)
        self.assertGreater(len(peer.actions), 6 / FRAME / 2, "actions sent to a silent server")

    def test_client_with_a_server_that_never_reads(self):
        # Its sends soon find the buffers full; a send that would block counts as done.
        port = k.free_port()
        listener = self.bench.listener(port)
        listener.settimeout(15)
        accepted = []
        self.check_client_plays_on(port, lambda: accepted.append(listener.accept()[0]))
        accepted[0].close()


class HalfClosingPeer(DrillCase):
    def test_server_with_a_half_closed_client(self):
        # The client has said its last word but still reads: the server's
        # receives return nothing at once, its frames go on at the window's
        # pace with the client's paddle still, and its sends succeed.
        port = k.free_port()
        server = k.server_side(self.bench, port)
        k.wait_listening(server.program, port)
        peer = self.bench.scripted_client(port, answer=False)
        peer.sock.shutdown(socket.SHUT_WR)
        peer.states.wait_for(5, 10)
        counted_at, before = time.monotonic(), len(peer.states)
        self.assertAliveFor(server.program, 4, "the server of a half-closed client")
        rate = (len(peer.states) - before) / (time.monotonic() - counted_at)
        self.assertTrue(15 / 3 <= rate <= 15 * 1.5, "%.1f states a second" % rate)
        peer.close()
        self.assertNoticeThenExit(server.program, time.monotonic())

    def test_client_with_a_half_closed_server(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        client = k.client_side(self.bench, port)
        peer.accept()
        peer.send_state("2,32,97,32,50,37,0,0,0,666\r\n")
        peer.sock.shutdown(socket.SHUT_WR)
        client.wait_for_picture(playing, 10, "the client showing the last state")
        counted_at, before = time.monotonic(), len(peer.actions)
        self.assertAliveFor(client.program, 4, "the client of a half-closed server")
        rate = (len(peer.actions) - before) / (time.monotonic() - counted_at)
        self.assertTrue(15 / 3 <= rate <= 15 * 1.5, "%.1f actions a second" % rate)
        peer.close()
        self.assertNoticeThenExit(client.program, time.monotonic())


if __name__ == "__main__":
    unittest.main()
