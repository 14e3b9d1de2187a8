"""Both windows on one desktop under a window manager: a click gives the keys to
the window clicked, and each window gives the manager the game's icon."""

import os
import unittest

import kestrova_e2e as k

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(ROOT, "packaging", "icons", "kestrova-48.rgba")
KEY_TIME = 5.0
FRAMES_AFTER = 10
# Where the server's paddle row is in a state: the server's keys show on the
# wire there, the client's in its actions.
SERVER_PAD_ROW = 3


class Desktop(k.KestrovaTestCase):
    def pair(self):
        """A real game, both windows side by side on one wide display that
        openbox manages. Returns (server, client, relay)."""
        display = self.bench.display(screen=k.WIDE_SCREEN, window_manager=True)
        server, client, relay = k.real_pair(self.bench, display=display)
        for side, left in ((server, 0), (client, 960)):
            display.run("wmctrl", "-i", "-r", side.window, "-e", "0,%d,0,-1,-1" % left)
        relay.states.wait_for(3, 10)
        return server, client, relay

    def click(self, side):
        d = side.display
        d.move_mouse(side.window, 400, 300)
        d.click(1)
        k.wait_until(lambda: d.xdotool("getwindowfocus", check=False).strip() == side.window, KEY_TIME,
                     "the focus on the clicked %s" % side.program.name)

    def test_a_click_gives_the_keys_to_the_window_clicked(self):
        server, client, relay = self.pair()
        d = server.display
        server_rows = lambda states: {k.parse_state(text)[SERVER_PAD_ROW] for text in states}
        cases = [
            # clicked, key, what it must do, what must stay still (as read
            # from the lines since the key went down)
            (server, "Up", "the server's paddle up",
             lambda: len(server_rows(relay.states.texts()[states:])) > 1,
             "the client's action", lambda: set(relay.actions.texts()[actions:]) == {"0\r\n"}),
            (client, "Down", "the client's action down",
             lambda: "-1\r\n" in relay.actions.texts()[actions:],
             "the server's paddle", lambda: len(server_rows(relay.states.texts()[states:])) == 1),
        ]
        for side, key, what, moved, other, still in cases:
            with self.subTest(side.program.name):
                self.click(side)
                states, actions = len(relay.states), len(relay.actions)
                d.key_down(key)
                try:
                    k.wait_until(moved, KEY_TIME, what)
                    # Frames enough for the other window to have shown a key it took.
                    relay.states.wait_for(len(relay.states) + FRAMES_AFTER, KEY_TIME)
                    relay.actions.wait_for(len(relay.actions) + FRAMES_AFTER, KEY_TIME)
                    self.assertTrue(still(), "%s moved with %s held over the %s" % (other, key, side.program.name))
                finally:
                    d.key_up(key)

    def test_each_window_gives_the_game_icon(self):
        with open(ICON, "rb") as f:
            icon = (48, 48, f.read())
        display = self.bench.display(window_manager=True)
        server = k.listening_server(self.bench, display=display)
        client, _ = k.client_with_scripted_server(self.bench, display=display)
        for side in (server, client):
            with self.subTest(side.program.name):
                # A window manager that speaks EWMH reads _NET_WM_ICON, which
                # every SFML sets for one.
                icons = display.window_icons(side.window)
                self.assertTrue(icon in icons, "the game's icon among the window's icons %s"
                                % [(w, h) for w, h, _ in icons])


if __name__ == "__main__":
    unittest.main()
