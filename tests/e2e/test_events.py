"""Which window events end a game: only an Escape press (or closing)."""

import unittest

import kestrova_e2e as k

# Events are taken once per frame at 15 fps; a second of frames is ample for
# anything sent to have been taken.
FRAMES_AFTER_EVENTS = 15


def disturb(side):
    """Everything that must not end the game."""
    d, w = side.display, side.window
    d.release_only(w, "Escape")
    d.move_mouse(w, 100, 100)
    d.click(1)
    d.move_mouse(w, 700, 500)
    d.click(3)
    d.resize(w, 640, 480)
    k.wait_until(lambda: d.window_size(w) == (640, 480), 5, "the window to be resized")


class Escape(k.KestrovaTestCase):
    def check_ends_on_escape_press_only(self, side, heard):
        """heard: what the scripted peer receives from the side, a frame's worth each frame."""
        disturb(side)
        count = len(heard)
        heard.wait_for(count + FRAMES_AFTER_EVENTS, 10)
        self.assertTrue(side.program.running())

        side.focus()
        side.display.press("Escape")
        self.assertEqual(0, side.program.wait(10))

    def test_server_ends_on_escape_press_only(self):
        server, peer = k.server_with_scripted_client(self.bench, states=3)
        self.check_ends_on_escape_press_only(server, peer.states)
        # Escape ends the run at once: no notice, no 5 s pause.
        self.assertFalse(server.display.xdotool("search", "--name", k.SERVER_TITLE, check=False).strip())

    def test_client_ends_on_escape_press_only(self):
        client, peer = k.client_with_scripted_server(self.bench, actions=3)
        self.check_ends_on_escape_press_only(client, peer.actions)


if __name__ == "__main__":
    unittest.main()
