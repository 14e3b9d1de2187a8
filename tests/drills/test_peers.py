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
from drill_support import DrillCase, Noise

NOISE_SECONDS = 10


def seed():
    value = int(os.environ.get("KESTROVA_DRILL_SEED", time.time_ns() % 2 ** 32))
    print("noise seed %d" % value, file=sys.stderr)
    return value


class NoisyPeer(DrillCase):
    def check_plays_through_noise(self, side, peer, heard, least_frames, who, messages):
        """Under noise the side keeps playing and sending (heard: what the peer
        receives), at least this many frames; once the peer is gone it ends well."""
        noise = Noise(peer.sock, seed())
        self.addCleanup(noise.stop)
        self.assertAliveFor(side.program, NOISE_SECONDS, "the %s under noise" % who)
        self.assertGreater(len(heard), least_frames, "%s sent under noise" % messages)
        noise.stop()
        peer.close()
        self.assertNoticeThenExit(side.program, time.monotonic())

    def test_server_hears_noise(self):
        server, peer = k.server_with_scripted_client(self.bench, answer=False)
        # The noise paces the server as actions would: it keeps playing.
        self.check_plays_through_noise(server, peer, peer.states, NOISE_SECONDS / k.FRAME / 4, "server",
                                       "states")

    def test_client_hears_noise(self):
        client, peer = k.client_with_scripted_server(self.bench)
        # It never waits for the server, so it sends an action every frame.
        self.check_plays_through_noise(client, peer, peer.actions, NOISE_SECONDS / k.FRAME / 2, "client",
                                       "actions")


class SilentPeer(DrillCase):
    def test_server_with_a_silent_client(self):
        # Silent for 5 s, the client is lost: the receive times out, the next
        # frame's send fails, and the notice shows for 5 s.
        server, peer = k.server_with_scripted_client(self.bench, answer=False)
        self.assertEndsWell(server.program, 5 + k.NOTICE_HIGH + 10)
        self.assertTookBetween(server.program.ended - peer.connected_at, 9.0, 5 + k.NOTICE_HIGH + 5,
                               "the server from the silent connection to its exit")
        self.assertLessEqual(len(peer.states), 2, "states sent to a silent client")

    def check_client_plays_on(self, port, peer_accept):
        client = k.client_side(self.bench, port)
        peer_accept()
        # The client never waits for the server: it keeps its frames going
        # and still answers its window.
        client.wait_for_picture(k.paddles_at_start, 10, "the client playing")
        self.assertAliveFor(client.program, 6, "the client of a silent server")
        client.focus()
        client.display.press("Escape")
        self.assertEndsWell(client.program, 5, "the client after Escape")

    def test_client_with_a_silent_server(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        self.check_client_plays_on(port, peer.accept)
        self.assertGreater(len(peer.actions), 6 / k.FRAME / 2, "actions sent to a silent server")

    def test_client_with_a_server_that_never_reads(self):
        # Its sends soon find the buffers full; a send that would block counts as done.
        port = k.free_port()
        listener = self.bench.listener(port)
        listener.settimeout(15)
        accepted = []
        self.check_client_plays_on(port, lambda: accepted.append(listener.accept()[0]))
        accepted[0].close()


class HalfClosingPeer(DrillCase):
    def check_pace_then_loss(self, side, peer, heard, what, messages):
        """For 4 s the side keeps its frames at the game's pace, each sending
        one message the peer hears; once the peer is gone it ends well."""
        counted_at, before = time.monotonic(), len(heard)
        self.assertAliveFor(side.program, 4, what)
        rate = (len(heard) - before) / (time.monotonic() - counted_at)
        self.assertTrue(15 / 3 <= rate <= 15 * 1.5, "%.1f %s a second" % (rate, messages))
        peer.close()
        self.assertNoticeThenExit(side.program, time.monotonic())

    def test_server_with_a_half_closed_client(self):
        # The client has said its last word but still reads: the server's
        # receives return nothing at once, its frames go on at the window's
        # pace with the client's paddle still, and its sends succeed.
        server, peer = k.server_with_scripted_client(self.bench, answer=False)
        peer.sock.shutdown(socket.SHUT_WR)
        peer.states.wait_for(5, 10)
        self.check_pace_then_loss(server, peer, peer.states, "the server of a half-closed client", "states")

    def test_client_with_a_half_closed_server(self):
        client, peer = k.client_with_scripted_server(self.bench)
        peer.send_state(k.FIRST_STATE)
        peer.sock.shutdown(socket.SHUT_WR)
        client.wait_for_picture(k.paddles_at_start, 10, "the client showing the last state")
        self.check_pace_then_loss(client, peer, peer.actions, "the client of a half-closed server", "actions")


if __name__ == "__main__":
    unittest.main()
