"""A game that cannot start or loses its peer ends with a notice, then exits 0
about five seconds later."""

import time
import unittest

import kestrova_e2e as k

PLAYING_LIMIT = 20


class LossDuringPlay(k.KestrovaTestCase):
    def start_game(self):
        server, client, _ = k.real_pair(self.bench, relay=False)
        server.wait_for_picture(k.paddles_at_start_ball_shown, PLAYING_LIMIT, "the server playing")
        client.wait_for_picture(k.paddles_at_start_ball_shown, PLAYING_LIMIT, "the client playing")
        return server, client

    def check_notice_then_exit(self, survivor, lost_at):
        picture = survivor.wait_for_picture(k.shows_disconnection_notice, k.NOTICE_LOW,
                                            "the disconnection notice on %s" % survivor.program.name)
        # The notice is drawn on the bare field: no pieces.
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, survivor.program.wait(k.NOTICE_HIGH + 5))
        self.assertTookBetween(survivor.program.ended - lost_at, k.NOTICE_LOW, k.NOTICE_HIGH,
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
        picture = client.wait_for_picture(k.shows_connecting_notice, k.NOTICE_LOW, "the connecting notice")
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, client.program.wait(k.NOTICE_HIGH + 5))
        self.assertTookBetween(client.program.ended - client.program.started, k.NOTICE_LOW, k.NOTICE_HIGH,
                               "the client from its start to its exit")

    def test_server_on_a_taken_port(self):
        port = k.free_port()
        self.bench.listener(port)
        server = k.server_side(self.bench, port)
        picture = server.wait_for_picture(k.shows_disconnection_notice, k.NOTICE_LOW, "the disconnection notice")
        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, server.program.wait(k.NOTICE_HIGH + 5))
        self.assertTookBetween(server.program.ended - server.program.started, k.NOTICE_LOW, k.NOTICE_HIGH,
                               "the server from its start to its exit")


if __name__ == "__main__":
    unittest.main()
