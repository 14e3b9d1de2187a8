"""The field keeps its shape on a 16:9 screen. Maximized, or in fullscreen
(F11 or Alt+Enter, and the same key back), the 800 x 600 picture is scaled
alike both ways and centred between black bars; back at 800 x 600 it is the
same picture pixel for pixel. The keys and the focus rules work after every
switch. F11 held down, its repeats coming, switches once.

One capture maximized and one in fullscreen are kept beside the logs, for
the docs."""

import collections
import time
import unittest

import kestrova_e2e as k
import moments

SWITCH_TIME = 10.0
KEY_TIME = 5.0
# How long F11 stays down: well past the keyboard's repeat delay (660 ms on
# Xvfb), then repeats at 25 a second.
HOLD_TIME = 2.0

Switch = collections.namedtuple("Switch", "name enter leave capture")


def maximize(side):
    side.display.maximize(side.window)


def unmaximize(side):
    side.display.maximize(side.window, False)


def key(name):
    def press(side):
        side.focus()
        side.display.press(name)
    return press


SWITCHES = [
    Switch("maximized", maximize, unmaximize, "maximized.png"),
    Switch("fullscreen.F11", key("F11"), key("F11"), "fullscreen.png"),
    Switch("fullscreen.alt_enter", key("alt+Return"), key("alt+Return"), None),
]


class Shape(k.KestrovaTestCase):
    def client(self, bench):
        display = bench.display(screen=k.WIDE_SCREEN, window_manager=True)
        client, peer = k.client_with_scripted_server(bench, actions=3, display=display)
        peer.send_state(moments.PLAY_STATE)
        return client, peer

    def window_sized(self, side, wanted, what):
        """Waits until the program's window (found again by its title: a
        switch may open a new one) has a size wanted() accepts; follows it."""
        title = k.TITLES[side.program.name]

        def sized():
            window = side.display.find_window(title)
            try:
                size = side.display.window_size(window)
            except RuntimeError:
                return None  # the window we found has just been closed for the new one
            return (window, size) if wanted(size) else None
        side.window, size = k.wait_until(sized, SWITCH_TIME, what, interval=0.1)
        return size

    def action(self, peer, wanted, what):
        k.wait_until(lambda: peer.actions.texts()[-1] == "%d\r\n" % wanted, KEY_TIME, what)

    def check_keys(self, side, peer):
        """Up drives the paddle while the window has the focus, stops counting
        when the focus leaves, and counts again at once, still held, when it
        comes back; let go, it stops."""
        d = side.display
        side.focus()
        d.key_down("Up")
        try:
            self.action(peer, 1, "Up to move the client's paddle")
            d.focus_desktop()
            self.action(peer, 0, "Up to stop counting once the window lost the focus")
            side.focus()
            self.action(peer, 1, "Up, still held, to count again once the window has the focus")
        finally:
            d.key_up("Up")
        self.action(peer, 0, "Up, let go, to stop")

    def test_field_keeps_its_shape(self):
        for switch in SWITCHES:
            with self.subTest(switch.name):
                with k.Bench("%s.%s" % (self.id(), switch.name)) as bench:
                    self.check_switch(bench, switch)

    def check_switch(self, bench, switch):
        client, peer = self.client(bench)
        d = client.display
        windowed = client.wait_for_picture(lambda p: not k.field_problems(p, (3, 40), (97, 30), moments.PLAY_BALL),
                                           10, "the state drawn")
        switch.enter(client)
        size = self.window_sized(client, lambda s: s != (k.WIDTH, k.HEIGHT), "the window to grow")
        if switch.capture != "maximized.png":
            self.assertEqual(d.screen, size, "fullscreen at the screen's resolution")
        last = []

        def scaled(picture):
            last[:] = [picture]
            return not k.layout_problems(picture)
        try:
            picture = client.wait_for_picture(scaled, SWITCH_TIME, "the field scaled, square and centred")
        except k.Timeout as e:
            self.fail("%s: %s" % (k.layout_problems(last[0]) if last else "no picture", e))
        layout = k.field_layout(picture)
        print("%s: window %d x %d, field at %s, cells %.2f x %.2f px" % (
            switch.name, size[0], size[1], layout.box, layout.pitch_across, layout.pitch_down))
        if switch.capture:
            print("%s capture: %s" % (switch.name, bench.save(picture, switch.capture)))
        self.check_keys(client, peer)

        switch.leave(client)
        self.window_sized(client, lambda s: s == (k.WIDTH, k.HEIGHT), "the window back at 800 x 600")
        client.wait_for_picture(lambda p: p.rgb == windowed.rgb, SWITCH_TIME, "the same picture as before")
        self.check_keys(client, peer)

    def test_f11_held_down_switches_once(self):
        """The keyboard repeats a held F11; the window switches at the first
        press and is not made anew at each repeat."""
        client, peer = self.client(self.bench)
        d = client.display
        client.focus()
        d.key_down("F11")
        try:
            self.window_sized(client, lambda s: s == d.screen, "fullscreen")
            window = client.window
            held = time.monotonic()
            while time.monotonic() < held + HOLD_TIME:
                self.assertTrue(client.program.running(), "the client ended with F11 held")
                time.sleep(0.1)
            self.window_sized(client, lambda s: s == d.screen, "still fullscreen with F11 held")
            self.assertEqual(window, client.window, "the fullscreen window was made anew while F11 was held")
        finally:
            d.key_up("F11")
        # Frames enough for any repeat still queued to have been taken.
        count = len(peer.actions)
        peer.actions.wait_for(count + 15, KEY_TIME)
        self.window_sized(client, lambda s: s == d.screen, "fullscreen once F11 is let go")
        self.assertEqual(window, client.window, "the fullscreen window was made anew as F11 was let go")
        self.check_keys(client, peer)


if __name__ == "__main__":
    unittest.main()
