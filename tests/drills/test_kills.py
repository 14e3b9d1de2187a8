"""Either peer killed with SIGKILL at random frames of a game in play: the
survivor shows its notice for 5 s and exits 0, every time.

The frames are drawn from a seed printed with the results; set
KESTROVA_DRILL_SEED to replay a run. KESTROVA_DRILL_KILLS sets the number of
kills per peer (10 by default, 20 in all)."""

import os
import random
import sys
import time
import unittest

import kestrova_e2e as k
from drill_support import DrillCase, watch_exit

KILLS = int(os.environ.get("KESTROVA_DRILL_KILLS", "10"))
LAST_FRAME = 120  # eight seconds of play: serves, rallies and points


class KillDuringPlay(DrillCase):
    def kill_at_random_frames(self, victim_name):
        seed = int(os.environ.get("KESTROVA_DRILL_SEED", time.time_ns() % 2 ** 32))
        rng = random.Random(seed)
        frames = [rng.randint(1, LAST_FRAME) for _ in range(KILLS)]
        print("seed %d, %s killed at frames %s" % (seed, victim_name, frames), file=sys.stderr)
        survivors = []
        # Each survivor sits out its 5 s notice while the next game is set up.
        for frame in frames:
            server, client, _ = k.real_pair(self.bench, relay=False)
            client.wait_for_picture(k.paddles_at_start, 30, "the client playing")
            server.focus()
            server.display.key_down("space")  # serves whenever the ball is at rest
            started = time.monotonic()
            time.sleep(max(0.0, started + frame * k.FRAME - time.monotonic()))
            victim, survivor = (server, client) if victim_name == "server" else (client, server)
            # The loss is timed from the kill signal: the survivor may see the
            # connection close before the killed program has been reaped.
            killed_at = time.monotonic()
            victim.program.kill()
            watch_exit(survivor.program)
            survivors.append((survivor.program, killed_at, frame))
        for program, killed_at, frame in survivors:
            with self.subTest(frame=frame):
                self.assertNoticeThenExit(program, killed_at, "%s after the kill at frame %d" % (
                    program.name, frame))

    def test_server_killed(self):
        self.kill_at_random_frames("server")

    def test_client_killed(self):
        self.kill_at_random_frames("client")


if __name__ == "__main__":
    unittest.main()
