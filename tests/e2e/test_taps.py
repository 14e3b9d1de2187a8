"""Every tap counts: a key pressed and let go again between two frames (a
12-ms tap against a 67-ms frame) still counts in the next frame. Ten taps of
Up move the client's paddle ten rows; one tap of Space serves; a tap while the
window lacks the focus counts nowhere. Real programs, each on its own
display, through a recording relay that hands the server one action a state:
on a busy machine a server a frame behind reads two actions at once and acts
on the first, which would lose a tap's one frame of Up after the keys had
done their part."""

import unittest

import kestrova_e2e as k

TAPS = 10
HOLD = 0.012
# Frames the client passes after a tap before the next: each tap has a frame
# of its own, however slow the frames run.
FRAMES_BETWEEN_TAPS = 2
# Frames enough for the last action to have reached the server and come back
# in a state, on a loaded machine too.
FRAMES_AFTER = 10
# How long a tap of Space may take to start the ball, and how many taps a
# serve may take before the test gives up counting.
SERVE_TIME = 2.0
SERVE_TRIES = 5
CLIENT_ROW, BALL = 1, slice(4, 6)


class Taps(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        self.server, self.client, self.relay = k.real_pair(self.bench, paced=True)
        self.relay.states.wait_for(3, 10)

    def latest_state(self):
        """The last state sent, once the frames under way have passed."""
        self.relay.states.wait_for(len(self.relay.states) + FRAMES_AFTER, 10)
        return k.parse_state(self.relay.states.texts()[-1])

    def tap_many(self, side, key, count):
        for _ in range(count):
            frames = len(self.relay.actions)
            side.display.tap(key, HOLD)
            self.relay.actions.wait_for(frames + FRAMES_BETWEEN_TAPS, 10)

    def test_each_tap_of_up_moves_the_paddle_one_row(self):
        self.client.focus()
        start = self.latest_state()[CLIENT_ROW]
        self.assertEqual(k.START_CLIENT_PAD[1], start)
        self.tap_many(self.client, "Up", TAPS)
        moved = start - self.latest_state()[CLIENT_ROW]
        print("%d taps of Up of %d ms moved the client's paddle %d rows" % (TAPS, HOLD * 1000, moved))
        self.assertEqual(TAPS, moved, "rows moved by %d taps of Up" % TAPS)
        # The taps became actions of 1, one frame each, and nothing else.
        actions = self.relay.actions.texts()
        self.assertEqual(TAPS, actions.count("1\r\n"), "frames with the action up")
        self.assertEqual({"0\r\n", "1\r\n"}, set(actions))

    def test_one_tap_of_space_serves(self):
        self.server.focus()
        self.assertEqual(list(k.START_BALL), self.latest_state()[BALL])
        taps = 0
        served = None
        while taps < SERVE_TRIES and not served:
            self.server.display.tap("space", HOLD)
            taps += 1
            states = len(self.relay.states)

            def moving():
                return any(k.parse_state(text)[BALL] != list(k.START_BALL)
                           for text in self.relay.states.texts()[states:])
            try:
                served = k.wait_until(moving, SERVE_TIME, "the ball to move", interval=0.05)
            except k.Timeout:
                pass
        print("a serve took %s %d-ms taps of Space" % (taps if served else "more than %d" % taps, HOLD * 1000))
        self.assertTrue(served, "no serve after %d taps of Space" % taps)
        self.assertEqual(1, taps, "taps of Space a serve took")

    def test_a_tap_without_the_focus_counts_nowhere(self):
        self.client.display.focus_desktop()
        self.tap_many(self.client, "Up", 3)
        self.server.display.focus_desktop()
        self.tap_many(self.server, "space", 1)
        self.tap_many(self.server, "Up", 3)
        self.latest_state()
        self.assertEqual({"0\r\n"}, set(self.relay.actions.texts()))
        self.assertEqual({k.FIRST_STATE}, set(self.relay.states.texts()))


if __name__ == "__main__":
    unittest.main()
