"""A whole game between the two real programs, watched through a relay."""

import unittest

import kestrova_e2e as k

# Each point takes about 50 frames (the ball's warm-up halves its speed over
# its first 50 steps); a game ends after 10 to 19 points unless paddles
# return the ball, which the steering below makes rare.
GAME_LIMIT = 200


class WholeGame(k.KestrovaTestCase):
    def make_pair(self):
        """(server, client, relay): each side's build comes from the environment."""
        return k.real_pair(self.bench)

    def test_game_to_ten(self):
        server, client, relay = self.make_pair()

        # The server serves whenever the ball is at rest and both paddles
        # leave the middle, so most serves go straight through; mid-game both
        # windows show the paddles where they were steered.
        server.focus()
        server.display.key_down("space")
        k.steer_to_the_ends(server, client)

        self.assertEqual(0, server.program.wait(GAME_LIMIT))
        self.assertEqual(0, client.program.wait(20))

        states = [k.parse_state(text) for text in relay.states.texts()]
        self.assertNotIn(None, states, "every state is ten integers ending in 666")
        self.assertEqual((0, 0), (states[0][6], states[0][7]))
        scores = [(s[6], s[7]) for s in states]
        final = scores[-1]
        self.assertIn(10, final, "the last state carries the winning score")
        self.assertEqual(1, sum(1 for s in scores if 10 in s), "the game stops at the first 10")
        for (c0, s0), (c1, s1) in zip(scores, scores[1:]):
            self.assertIn((c1 - c0, s1 - s0), ((0, 0), (1, 0), (0, 1)))
        self.assertTrue(all(s[8] in (0, 1) for s in states))
        self.assertIn(-1, [int(text) for text in relay.actions.texts()])
        self.assertTrue(set(relay.actions.texts()) <= {"1\r\n", "0\r\n", "-1\r\n"})

        report = []
        for name, log in (("server states", relay.states), ("client actions", relay.actions)):
            median, p99, n = k.frame_figures(log.lines())
            report.append("frame interval, %s: median %.1f ms, p99 %.1f ms over %d frames"
                          % (name, median, p99, n))
            print(report[-1])
            # 15 frames a second is 66.7 ms; only sanity is asserted on a noisy machine.
            self.assertTrue(40 <= median <= 150, "%s median %.1f ms" % (name, median))
        report.append("final score: client %d, server %d" % final)
        print(report[-1])
        self.bench.write_log("frame-intervals.txt", "\n".join(report) + "\n")


if __name__ == "__main__":
    unittest.main()
