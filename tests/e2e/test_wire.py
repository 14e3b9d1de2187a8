"""The messages on the wire, each real program against a scripted peer."""

import re
import time
import unittest

import kestrova_e2e as k

STATE = re.compile(r"^-?\d+(,-?\d+){8},666\r\n$")
TOP, BOTTOM = 1, 62  # a paddle's top row stays within these


def rows(states, index):
    return [k.parse_state(text)[index] for _, text in states]


class ServerStates(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        self.server, self.peer = k.server_with_scripted_client(self.bench)

    def states_after(self, moment):
        return [(t, text) for t, text in self.peer.states.lines() if t > moment]

    def wait_for_state(self, predicate, timeout, what):
        def found():
            lines = self.peer.states.lines()
            return lines and predicate(k.parse_state(lines[-1][1]))
        k.wait_until(found, timeout, what)

    def test_states_start_at_rest_and_keep_their_format(self):
        states = self.peer.states.wait_for(30, 10)
        self.assertEqual(k.FIRST_STATE, states[0][1])
        for _, text in states:
            self.assertRegex(text, STATE)
            self.assertIsNotNone(k.parse_state(text), text)
        # Nobody holds a key and nobody serves: nothing moves.
        self.assertEqual({k.FIRST_STATE}, {text for _, text in states})

    def test_held_keys_move_the_server_paddle(self):
        self.peer.states.wait_for(3, 10)
        self.server.focus()
        pressed = time.monotonic()
        self.server.display.key_down("Up")
        self.wait_for_state(lambda s: s[3] == TOP, 10, "the server paddle at the top")
        self.server.display.key_up("Up")
        climb = rows(self.states_after(pressed), 3)
        self.assertEqual(TOP, climb[-1])
        # One row per frame, never back down.
        self.assertTrue(all(b in (a, a - 1) for a, b in zip(climb, climb[1:])), climb)
        self.assertIn(31, climb)

        self.server.display.key_down("Down")
        self.wait_for_state(lambda s: s[3] >= 20, 10, "the server paddle down at row 20")
        self.server.display.key_up("Down")
        count = len(self.peer.states)
        lines = self.peer.states.wait_for(count + 10, 5)
        # Released, it stays (allowing the frame under way when the key rose).
        resting = rows(lines[count + 2:], 3)
        self.assertEqual(1, len(set(resting)), resting)
        self.assertGreaterEqual(resting[0], 20)
        # The server's keys never touch the client paddle or the ball.
        for values in map(k.parse_state, self.peer.states.texts()):
            self.assertEqual([2, 32, 97], values[0:3])
            self.assertEqual([50, 37, 0, 0, 0, 666], values[4:])

    def test_client_actions_move_the_client_paddle(self):
        self.peer.states.wait_for(3, 10)
        self.peer.action = 1
        self.wait_for_state(lambda s: s[1] == TOP, 10, "the client paddle at the top")
        self.peer.action = -1
        self.wait_for_state(lambda s: s[1] == BOTTOM, 15, "the client paddle at the bottom")
        # Anything but 1 and -1 leaves it where it is.
        self.peer.action = 0
        count = len(self.peer.states)
        lines = self.peer.states.wait_for(count + 10, 5)
        self.assertEqual({BOTTOM}, set(rows(lines[count + 2:], 1)))
        self.peer.action = 7
        count = len(self.peer.states)
        lines = self.peer.states.wait_for(count + 10, 5)
        self.assertEqual({BOTTOM}, set(rows(lines[count + 2:], 1)))
        self.assertEqual({32}, set(rows(lines, 3)))


class ClientActions(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        # Repeats would make good a press the window missed; without them each
        # key reaches the window once, as it does on a desktop with repeat off.
        self.client, self.peer = k.client_with_scripted_server(self.bench,
                                                               display=self.bench.display(autorepeat=False))

    def next_actions(self, n):
        count = len(self.peer.actions)
        return [text for _, text in self.peer.actions.wait_for(count + n, 5)[count:]]

    def action_after_holding(self, key):
        """Holds key until the client says something other than nothing; returns that."""
        self.client.display.key_down(key)
        try:
            def moved():
                said = self.next_actions(1)[0]
                return said if said != "0\r\n" else None
            return k.wait_until(moved, 5, "an action while %s is held" % key, interval=0)
        finally:
            self.client.display.key_up(key)

    def test_keys_become_actions(self):
        self.assertEqual({"0\r\n"}, set(self.next_actions(5)))
        self.client.focus()
        self.assertEqual({"0\r\n"}, set(self.next_actions(5)))

        self.assertEqual("1\r\n", self.action_after_holding("Up"))
        k.wait_until(lambda: self.next_actions(1) == ["0\r\n"], 5, "the action to return to 0")
        self.assertEqual("-1\r\n", self.action_after_holding("Down"))
        k.wait_until(lambda: self.next_actions(1) == ["0\r\n"], 5, "the action to return to 0")
        # Up wins over Down.
        self.client.display.key_down("Down")
        self.client.display.key_down("Up")
        k.wait_until(lambda: self.next_actions(1) == ["1\r\n"], 5, "action 1 with both held")
        self.assertEqual({"1\r\n"}, set(self.next_actions(5)))
        self.client.display.key_up("Up")
        self.client.display.key_up("Down")

        for text in self.peer.actions.texts():
            self.assertIn(text, ("1\r\n", "-1\r\n", "0\r\n"))

    def test_keys_count_only_with_focus(self):
        self.client.focus()
        self.client.display.key_down("Up")
        k.wait_until(lambda: self.next_actions(1) == ["1\r\n"], 5, "action 1")
        # Focus on the bare desktop: the key is still down but not for this window.
        self.client.display.focus_desktop()
        k.wait_until(lambda: self.next_actions(1) == ["0\r\n"], 5, "action 0 without focus")
        self.assertEqual({"0\r\n"}, set(self.next_actions(5)))
        self.client.display.key_up("Up")

    def test_key_held_as_the_focus_arrives_counts_at_once(self):
        if k.programs_for(k.CLIENT_BINARY).kind == k.WINDOWS:
            # The Windows program asks the system for the held key as it takes the
            # focus; wine knows only of keys sent to its own windows, so a key
            # pressed while another window had the focus is never down there.
            self.skipTest("under wine: a key pressed before its windows had the focus is unknown to wine")
        display = self.client.display
        display.hold_elsewhere(self.client.window, "Up")
        try:
            self.assertEqual({"0\r\n"}, set(self.next_actions(5)))
            # The window never heard the press, but the player holds Up as it
            # takes the focus: the paddle moves at once.
            self.client.focus()
            k.wait_until(lambda: self.next_actions(1) == ["1\r\n"], 5, "action 1 as the focus arrives")
            self.assertEqual({"1\r\n"}, set(self.next_actions(5)))
            display.focus_desktop()
            k.wait_until(lambda: self.next_actions(1) == ["0\r\n"], 5, "action 0 without focus")
        finally:
            # Released while the window lacks the focus: it must not stay down.
            display.key_up("Up")
        self.client.focus()
        self.assertEqual({"0\r\n"}, set(self.next_actions(10)))


if __name__ == "__main__":
    unittest.main()
