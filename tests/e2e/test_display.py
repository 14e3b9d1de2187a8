"""What the windows show, read from captures of the real programs."""

import importlib.util
import os
import unittest

import kestrova_e2e as k

# The drawing the icon files are made from, in tools/make-icon.py.
_icon_script = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                            "tools", "make-icon.py")
_icon_spec = importlib.util.spec_from_file_location("make_icon", _icon_script)
make_icon = importlib.util.module_from_spec(_icon_spec)
_icon_spec.loader.exec_module(make_icon)

def waiting_screen_shown(picture):
    return (len(picture.text_lines(k.MESSAGE_BOX)) == 1 and picture.count_white(k.CLIENT_SCORE_BOX) > 0
            and picture.count_white(k.SERVER_SCORE_BOX) > 0 and picture.count_white(k.WAITING_LINES_BOX) > 0)


class ServerScreens(k.KestrovaTestCase):
    def test_waiting_screen_is_bare_field_with_notice(self):
        # Listening means both waiting draws are done and the window is frozen.
        server = k.listening_server(self.bench)
        picture = server.wait_for_picture(waiting_screen_shown, 10, "the waiting screen")

        self.assertEqual([], k.field_problems(picture))
        self.assertEqual(0, k.white_outside_texts(picture) - picture.count_white(k.WAITING_LINES_BOX))

        (left, top, right, bottom), = picture.text_lines(k.CLIENT_SCORE_BOX)
        self.assertTrue(16 <= left <= 24 and 16 <= top <= 28, (left, top))
        (left, top, right, bottom), = picture.text_lines(k.SERVER_SCORE_BOX)
        self.assertTrue(724 <= left <= 732 and 16 <= top <= 28, (left, top))
        self.assertEqual(k.score_pixels(picture, k.CLIENT_SCORE_ORIGIN),
                         k.score_pixels(picture, k.SERVER_SCORE_ORIGIN), "both scores read alike at 0")

        (left, top, right, bottom), = picture.text_lines(k.MESSAGE_BOX)
        self.assertTrue(200 <= left <= 216 and 200 <= top <= 216, (left, top))
        # "Aguardando CLIENTE conectar..." is one wide line at scale 0.8.
        self.assertGreater(right - left, 200)
        notice_height = bottom - top

        # Under it, smaller lines: where a client can connect and, with an
        # address to give, the join link and how to copy it.
        lines = picture.text_lines(k.WAITING_LINES_BOX)
        self.assertIn(len(lines), (1, 4, 5, 6, 7, 8, 9, 10), lines)
        left, top, right, bottom = lines[0]
        self.assertTrue(200 <= left <= 208 and 380 <= top <= 392, (left, top))
        self.assertLess(bottom - top, notice_height, "the lines are smaller than the notice")

    def test_first_frame_after_connect_shows_pieces_at_start(self):
        # Not answering holds the server after its first frame; it gives up
        # on a silent client after 5 s, which is time enough to look.
        server, peer = k.server_with_scripted_client(self.bench, answer=False)
        (_, first), = peer.states.wait_for(1, 10)
        self.assertEqual(k.FIRST_STATE, first)

        picture = server.wait_for_picture(lambda p: p.is_cell(*k.START_BALL, k.YELLOW), 3.5,
                                          "the first frame")
        self.assertEqual(1, len(peer.states), "the server must still be in its first frame")
        self.assertEqual([], k.field_problems(picture, k.START_CLIENT_PAD, k.START_SERVER_PAD, k.START_BALL))
        self.assertEqual(0, picture.count_white(k.MESSAGE_BOX), "the waiting notice is gone")
        self.assertEqual(0, k.white_outside_texts(picture))
        self.assertGreater(picture.count_white(k.CLIENT_SCORE_BOX), 0)
        self.assertGreater(picture.count_white(k.SERVER_SCORE_BOX), 0)

        peer.start_answering()
        peer.states.wait_for(5, 10)
        self.assertTrue(server.program.running())


class WindowGeometry(k.KestrovaTestCase):
    def check_window(self, side, title):
        self.assertEqual(title, side.display.window_title(side.window))
        self.assertEqual((k.WIDTH, k.HEIGHT), side.display.window_size(side.window))
        picture = side.capture()
        self.assertEqual((k.WIDTH, k.HEIGHT), (picture.width, picture.height))
        # The menus' drawing at 48 pixels, pixel for pixel.
        icon = (48, 48, make_icon.rgba(6))
        icons = side.display.window_icons(side.window)
        if not icons and side.display.has_icon_pixmap(side.window):
            # SFML 3 publishes _NET_WM_ICON only to a window manager that
            # speaks EWMH; here, with none, its icon is the WM_HINTS pixmap,
            # whose pixels xprop cannot read.
            print("the window's icon is a WM_HINTS pixmap: its pixels are not compared")
            return
        self.assertTrue(icon in icons, "the drawing among the window icons %s" % [(w, h) for w, h, _ in icons])

    def test_server_window(self):
        server = k.server_side(self.bench, k.free_port())
        self.check_window(server, k.SERVER_TITLE)

    def test_client_window(self):
        client, _ = k.client_with_scripted_server(self.bench)
        self.check_window(client, k.CLIENT_TITLE)


class ClientDrawsState(k.KestrovaTestCase):
    def test_received_state_is_drawn_at_its_cells(self):
        client, peer = k.client_with_scripted_server(self.bench, actions=1)
        # Until a state arrives the client shows the pieces where a game starts.
        before = client.wait_for_picture(
            lambda p: not k.field_problems(p, k.START_CLIENT_PAD, k.START_SERVER_PAD, k.START_BALL), 10,
            "the client's own start position")
        self.assertEqual(0, before.count_white(k.MESSAGE_BOX))
        self.assertEqual(k.score_pixels(before, k.CLIENT_SCORE_ORIGIN),
                         k.score_pixels(before, k.SERVER_SCORE_ORIGIN))

        peer.send_state("3,40,97,30,60,41,2,5,1,666\r\n")
        after = client.wait_for_picture(lambda p: p.is_cell(60, 41, k.YELLOW), 5, "the ball at (60, 41)")

        self.assertEqual([], k.field_problems(after, (3, 40), (97, 30), (60, 41)))
        self.assertEqual(0, k.white_outside_texts(after))
        client_score = k.score_pixels(after, k.CLIENT_SCORE_ORIGIN)
        server_score = k.score_pixels(after, k.SERVER_SCORE_ORIGIN)
        self.assertNotEqual(k.score_pixels(before, k.CLIENT_SCORE_ORIGIN), client_score, "client score changed")
        self.assertNotEqual(k.score_pixels(before, k.SERVER_SCORE_ORIGIN), server_score, "server score changed")
        self.assertNotEqual(client_score, server_score, "2 and 5 read differently")

        # The client keeps playing on that state; it never needs another one.
        count = len(peer.actions)
        peer.actions.wait_for(count + 10, 5)
        self.assertEqual([], k.field_problems(client.capture(), (3, 40), (97, 30), (60, 41)))


class MissingAssets(k.KestrovaTestCase):
    def check_plays_without_assets(self, **run_options):
        server = k.listening_server(self.bench, **run_options)
        out = server.program.stdout()
        # The ball is made before the font is loaded, so its line comes first.
        self.assertIn(k.SOUND_LINE, out)
        self.assertIn(k.FONT_LINE, out)
        self.assertLess(out.index(k.SOUND_LINE), out.index(k.FONT_LINE))
        self.assertEqual([], k.field_problems(server.capture()))

        peer = self.bench.scripted_client(server.run_dir.port)
        peer.states.wait_for(10, 10)
        self.assertEqual([], k.field_problems(server.capture(), k.START_CLIENT_PAD, k.START_SERVER_PAD,
                                              k.START_BALL))

    def test_plays_without_asset_files(self):
        self.check_plays_without_assets(omit=k.ASSETS)

    def test_plays_with_unreadable_asset_files(self):
        self.check_plays_without_assets(corrupt=k.ASSETS)


if __name__ == "__main__":
    unittest.main()
