"""A whole game between the two real programs over a slow network: each in its
own network namespace, joined by a wire that delays every packet each way
(tc netem where the kernel has it, otherwise delay_line.py over TUN devices).
The game must reach 10 points and both programs must exit 0. Each program's
frame rate is counted from the messages on the wire and printed.

Beside them, shorter plays over paths that jitter and lose (80 +- 40 ms each
way; 50 ms with 1% of segments lost): the client holds Up and taps Down on a
schedule for a bounded time, and its moves and taps are counted from the
server's states. Every tap must show, few moves may be lost, and the
server's frames must keep up with the client's. The full-length runs of
these paths are the feel benchmark's (bench/network_feel.py).

Needs root (network namespaces). KESTROVA_NETEM_DELAY_MS picks the delay for
test_custom_delay, which tools/netem-game.sh runs."""

import os
import sys
import time
import unittest

import kestrova_e2e as k
from drill_support import DrillCase
from slow_paths import Player, SlowPath, has_netem

GAME_LIMIT = 600  # seconds; a game at the normal pace takes about one
PLAY_S = 24  # how long the shorter plays hold and tap
# The server takes one action a frame and keeps one more that came with it:
# a stall of several frames in a hold may still drop a move or two.
MOVES_LOST_LIMIT = (2, 0.05)  # at most this many and this share of the moves sent


class SlowNetwork(DrillCase):
    def setUp(self):
        super().setUp()
        k.skip_without_namespaces(self)

    def play_whole_game(self, delay_ms):
        path = SlowPath(self.bench, delay_ms, netem=has_netem())
        self.addCleanup(path.close)
        server, client = path.server, path.client
        # Both paddles go to the top and stay there, the server serves whenever
        # the ball is at rest: the points come by themselves.
        client.focus()
        client.display.key_down("Up")
        server.focus()
        server.display.key_down("Up")
        server.display.key_down("space")

        started = time.monotonic()
        self.assertEndsWell(server.program, GAME_LIMIT, "the server")
        self.assertEndsWell(client.program, 30, "the client")
        took = time.monotonic() - started

        if path.wire_log is None:
            print("delay %d ms: game took %.0f s (netem; frames not counted)" % (delay_ms, took), file=sys.stderr)
            return
        wire = path.wire()
        self.assertTrue(wire.rows["a2b"], "no state on the wire")
        last = k.parse_state(wire.rows["a2b"][-1][1] + "\r\n")
        self.assertIsNotNone(last, "the last state %r" % wire.rows["a2b"][-1][1])
        self.assertIn(10, last[6:8], "the last state is not a score of 10: %s" % last)
        server_fps, client_fps = wire.server_fps(), wire.client_fps()
        print("delay %d ms each way: game took %.0f s; server %.1f frames/s (%d states), client %.1f frames/s "
              "(%d actions)" % (delay_ms, took, server_fps, len(wire.rows["a2b"]), client_fps,
                                len(wire.rows["b2a"])), file=sys.stderr)
        # The client never waits, and the server's frames follow its messages,
        # which a delay shifts but need not thin out: the server must keep up.
        self.assertGreater(server_fps, 0.85 * client_fps, "the server fell behind the client's pace")

    def test_delay_50ms(self):
        self.play_whole_game(50)

    def test_delay_150ms(self):
        self.play_whole_game(150)

    def play_schedule(self, delay_ms, jitter_ms=0, loss=0.0):
        path = SlowPath(self.bench, delay_ms, jitter_ms, loss, seed=PLAY_S)
        self.addCleanup(path.close)
        player = Player(path)
        player.play(PLAY_S)
        path.client.display.press("Escape")
        self.assertEndsWell(path.client.program, 30, "the client")
        self.assertEndsWell(path.server.program, 30, "the server")

        wire = path.wire()
        sent_up, sent_down, shown_up, shown_down = wire.moves()
        shown = [t for t in wire.picture_times(player.presses) if t is not None]
        lost = sent_up + sent_down - shown_up - shown_down
        print("%d ms +- %d, loss %.0f%%: server %.2f frames/s, client %.2f; %d actions thrown away; moves sent "
              "%d up %d down, shown %d up %d down (%d lost); taps %d, on the wire %d, shown %d; input to picture "
              "median %.0f ms" % (delay_ms, jitter_ms, 100 * loss, wire.server_fps(), wire.client_fps(),
                                  wire.thrown_away(), sent_up, sent_down, shown_up, shown_down, lost,
                                  player.tapped, sent_down, shown_down,
                                  1000 * sorted(shown)[len(shown) // 2] if shown else -1),
              file=sys.stderr)
        # Taps a few frames apart are each one frame's move from the client,
        # but for one whose frame a loaded machine stretched over two taps.
        self.assertGreaterEqual(sent_down, 0.9 * player.tapped, "taps the client sent")
        self.assertGreater(sent_down, 0)
        self.assertEqual(sent_down, shown_down, "taps the server's states never showed")
        self.assertLessEqual(lost, max(MOVES_LOST_LIMIT[0], MOVES_LOST_LIMIT[1] * (sent_up + sent_down)),
                             "moves lost")
        self.assertGreater(wire.server_fps(), 0.85 * wire.client_fps(), "the server fell behind the client's pace")

    def test_jitter_80ms_40ms(self):
        self.play_schedule(80, 40)

    def test_loss_50ms_1pct(self):
        self.play_schedule(50, 0, 0.01)

    def test_custom_delay(self):
        if "KESTROVA_NETEM_DELAY_MS" not in os.environ:
            self.skipTest("KESTROVA_NETEM_DELAY_MS not set")
        self.play_whole_game(int(os.environ["KESTROVA_NETEM_DELAY_MS"]))


if __name__ == "__main__":
    unittest.main()
