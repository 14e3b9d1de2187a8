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
    def test_server_ends_on_escape_press_only(self):
        port = k.free_port()
        server = k.server_side(self.bench, port)
        k.wait_listening(server.program, port)
        peer = self.bench.scripted_client(port)
        peer.states.wait_for(3, 10)

        disturb(server)
        count = len(peer.states)
        peer.states.wait_for(count + FRAMES_AFTER_EVENTS, 10)
        self.assertTrue(server.program.running())

        server.focus()
        server.display.press("Escape")
        self.assertEqual(0, server.program.wait(10))
        # Escape ends the run at once: no notice, no 5 s pause.
        self.assertFalse(server.display.xdotool("search", "--name", k.SERVER_TITLE, check=False).strip())

    def test_client_ends_on_escape_press_only(self):
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        client = k.client_side(self.bench, port)
        peer.accept()
        peer.actions.wait_for(3, 10)

        disturb(client)
        count = len(peer.actions)
        peer.actions.wait_for(count + FRAMES_AFTER_EVENTS, 10)
        self.assertTrue(client.program.running())

        client.focus()
        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(10))


if __name__ == "__main__":
    unittest.main()
