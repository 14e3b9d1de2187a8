"""A game that cannot start or loses its peer ends with a notice, then exits 0
about five seconds later."""

import time
import unittest

import kestrova_e2e as k

# The notice stays 5 s; the margin above covers a loaded machine, the one
# below a clock that rounds.
NOTICE_LOW, NOTICE_HIGH = 4.5, 15.0
PLAYING_LIMIT = 20


def playing(picture):
    return k.pads_at(picture, (2, 32), (97, 32)) and picture.count_colour(k.YELLOW) == 36


class LossDuringPlay(k.KestrovaTestCase):
    def start_game(self):
        server, client, _ = k.real_pair(self.bench, relay=False)
        server.wait_for_picture(playing, PLAYING_LIMIT, "the server playing")
        client.wait_for_picture(playing, PLAYING_LIMIT, "the client playing")
        return server, client

    def check_notice_then_exit(self, survivor, lost_at):
        picture = survivor.wait_for_picture(k.shows_disconnection_notice, NOTICE_LOW,
                                            "the disconnection notice on %s" % survivor.program.name)
        # The notice is drawn on the bare field: no pieces.
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, survivor.program.wait(NOTICE_HIGH + 5))
        self.assertTookBetween(survivor.program.ended - lost_at, NOTICE_LOW, NOTICE_HIGH,
                               "%s from the loss to its exit" % survivor.program.name)

    def test_server_notices_killed_client(self):
        server, client = self.start_game()
        client.program.kill()
        self.check_notice_then_exit(server, time.monotonic())

    def test_client_notices_killed_server(self):
        server, client = self.start_game()
        server.program.kill()
        self.check_notice_then_exit(client, time.monotonic())


class LossAtStart(k.KestrovaTestCase):
    def test_client_without_server(self):
        client = k.client_side(self.bench, k.free_port())
        picture = client.wait_for_picture(k.shows_connecting_notice, NOTICE_LOW, "the connecting notice")
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, client.program.wait(NOTICE_HIGH + 5))
        self.assertTookBetween(client.program.ended - client.program.started, NOTICE_LOW, NOTICE_HIGH,
                               "the client from its start to its exit")

    def test_server_on_a_taken_port(self):
        port = k.free_port()
        self.bench.listener(port)
        server = k.server_side(self.bench, port)
        picture = server.wait_for_picture(k.shows_disconnection_notice, NOTICE_LOW, "the disconnection notice")
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, server.program.wait(NOTICE_HIGH + 5))
        self.assertTookBetween(server.program.ended - server.program.started, NOTICE_LOW, NOTICE_HIGH,
                               "the server from its start to its exit")


if __name__ == "__main__":
    unittest.main()
