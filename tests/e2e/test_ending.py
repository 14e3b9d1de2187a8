"""The end of a game reaches both players. Games between the real programs,
connected directly, each started near its end (the server's test setting
KESTROVA_TEST_START_SCORE=9: one point decides it), played side by side:
a game's last frames are a race, so it is run many times. In every game
both programs exit 0, the client within a second of the server (its
disconnection notice would keep it 5 s), the last picture of the client's
window shows one new score, the 10, and the server's port is free at once: nothing of the
game, TIME_WAIT included, is left on it."""

import os
import threading
import time
import unittest

import kestrova_e2e as k

GAMES = int(os.environ.get("KESTROVA_ENDING_GAMES", "10"))
# One point: the serve, about 50 frames of the ball, perhaps a rally.
GAME_LIMIT = 120
# The client's last frame comes a frame or two after the server's last
# exchange; a client that got no final state shows its notice for 5 s.
CLIENT_WITHIN = 1.0
SCORE_BOXES = (k.CLIENT_SCORE_BOX, k.SERVER_SCORE_BOX)
# The paddles' columns cross the scores: the server's goes up under its own
# score during the point and back to the middle at its end, so they are not looked at.
PADDLE_COLUMNS = ((2 * k.CELL, 3 * k.CELL), (97 * k.CELL, 98 * k.CELL))


class Game:
    """One game: each program on a display of its own, whose screen is
    watched frame by frame where the scores are."""

    def __init__(self, case, index):
        self.case, self.index = case, index
        self.bench = case.bench
        self.port = k.free_port()
        self.displays = [self.bench.display(window_manager=True, framebuffer=True) for _ in range(2)]
        self.problems = []
        self.codes = {}

    def start(self):
        server_display, client_display = self.displays
        programs = k.programs_for(k.SERVER_BINARY)
        run_dir = self.bench.run_dir(self.port, assets_dir=programs.directory)
        env = dict(server_display.env, KESTROVA_TEST_START_SCORE="9")
        self.server = k.side(self.bench, k.SERVER_BINARY, run_dir, server_display, programs=programs, env=env)
        k.wait_listening(self.server.program, self.port, timeout=60)
        self.server_watch = self._watch(self.server)
        self.client = k.client_side(self.bench, self.port, display=client_display)
        self.client_watch = self._watch(self.client)
        self.threads = [threading.Thread(target=self._wait, args=(side,), daemon=True)
                        for side in (self.server, self.client)]
        for thread in self.threads:
            thread.start()

    def _watch(self, side):
        left, top, _, _ = side.display.window_box(side.window)
        boxes = [(left + x0, top + y0, left + x1, top + y1) for x0, y0, x1, y1 in SCORE_BOXES]
        blank = [(left + x0, left + x1) for x0, x1 in PADDLE_COLUMNS]
        return k.RegionWatch(k.ScreenMemory(side.display), boxes, blank=blank, black_rows=4)

    def _wait(self, side):
        try:
            self.codes[side.program.name] = side.program.wait(GAME_LIMIT)
        except k.Timeout as e:
            self.codes[side.program.name] = str(e)

    def serve(self):
        # The server serves at once and its paddle leaves the middle; the
        # client's stays there, so the serves mostly go straight through.
        self.server.focus()
        self.server.display.key_down("space")
        self.server.display.key_down("Up")

    def finish(self):
        for thread in self.threads:
            thread.join(GAME_LIMIT + 10)
        # Both have ended: the port must be free now, not a minute later.
        free = k.binds_plainly(self.port)
        lingering = k.connection_states(self.port)
        for watch in (self.server_watch, self.client_watch):
            watch.stop()
        server, client = self.server.program, self.client.program
        self.codes_text = "server %s, client %s" % (self.codes.get(server.name), self.codes.get(client.name))
        if self.codes.get(server.name) != 0 or self.codes.get(client.name) != 0:
            self.problems.append("exit status: " + self.codes_text)
            return
        self.apart = client.ended - server.ended
        if abs(self.apart) > CLIENT_WITHIN:
            self.problems.append("the client ended %.2f s after the server" % self.apart)
        # The client's last picture against what it showed for most of the
        # game, 9 to 9: one score is new, and from 9 in one point that is a 10.
        watch = self.client_watch
        if None in watch.last:
            self.problems.append("the client's scores were never seen on screen")
            return
        changed = [i for i, (a, b) in enumerate(zip(watch.usual, watch.last)) if a != b]
        if len(changed) != 1:
            self.problems.append("the client's last picture shows %d new scores, not the 10" % len(changed))
            for i, box in enumerate(watch.boxes):
                self.bench.save(k.ScreenMemory.picture(box, watch.last[i]), "game%d-client-last%d.png" % (self.index, i))
        if not free or lingering:
            self.problems.append("port %d after the game: plain bind %s, connections left %s"
                                 % (self.port, "works" if free else "refused", lingering))


class Ending(k.KestrovaTestCase):
    def id(self):
        # The same games run with each side's build: each run keeps its own logs.
        kinds = [k.programs_for(binary).kind for binary in (k.SERVER_BINARY, k.CLIENT_BINARY)]
        return "%s.%s-server.%s-client" % (super().id(), kinds[0], kinds[1])

    def test_the_end_reaches_both_players(self):
        games = [Game(self, i) for i in range(GAMES)]
        started = time.monotonic()
        for game in games:
            game.start()
        for game in games:
            game.serve()
        for game in games:
            game.finish()
        right = [g for g in games if not g.problems]
        for game in games:
            print("game %d: %s; %s" % (game.index, game.codes_text,
                                       "; ".join(game.problems) if game.problems
                                       else "client ended %+.2f s from the server" % game.apart))
        print("%d of %d games ended right, in %.1f s" % (len(right), GAMES, time.monotonic() - started))
        self.assertEqual(GAMES, len(right), "games that did not end right")


if __name__ == "__main__":
    unittest.main()
