"""On a player's desktop, at every moment of a game, each program's window
answers: it answers the window manager's ping within a second, redraws what a
window over it hid, and ends within a second, with status 0, when the player
closes it from the title bar or presses Escape. A server that ends while it
waits for its client lets its port go at once."""

import time
import unittest

import kestrova_e2e as k
import moments

# How long a window may take to answer the desktop, or to end once asked.
ANSWER_LIMIT = 1.0
CLOSE_LIMIT = 1.0
PINGS = 3
# openbox pings a window it was asked to close, and marks it "[Not Responding]"
# in its title when no answer comes: about 5 s after the close.
MARKING_TIME = 8.0


def middle_half(box):
    left, top, right, bottom = box
    w, h = right - left, bottom - top
    return left + w // 4, top + h // 4, right - w // 4, bottom - h // 4


class Answers(k.KestrovaTestCase):
    def check_answers(self, moment, side, holds):
        d, w = side.display, side.window
        problems = []
        times = []
        while len(times) < PINGS and None not in times:
            times.append(d.ping(w, ANSWER_LIMIT))
        if None in times:
            problems.append("ping not answered within %.1f s" % ANSWER_LIMIT)
        self.assertTrue(holds(), "the program left the moment while it was pinged")
        title = d.visible_title(w)
        if "Not Responding" in title:
            problems.append("openbox titles it %r" % title)

        # A window of ours over the middle of the field, then gone: what it hid
        # must be drawn again, as it was.
        before = side.capture()
        d.probe().cover(middle_half(d.window_box(w)))
        d.probe().uncover()
        uncovered = time.monotonic()
        try:
            side.wait_for_picture(lambda p: p.rgb == before.rgb, ANSWER_LIMIT, "the field drawn again")
            redrawn = "drawn again %.0f ms after being uncovered" % (1000 * (time.monotonic() - uncovered))
        except k.Timeout as e:
            self.assertTrue(side.program.running(), "the program ended while it was uncovered")
            redrawn = "not drawn again once uncovered"
            problems.append("%s (%s)" % (redrawn, e))
        print("%s: pings answered in %s ms; %s" % (
            moment.name, ", ".join("-" if t is None else "%.1f" % (1000 * t) for t in times), redrawn))
        if problems:
            self.fail("; ".join(problems))
        return max(times)

    def test_answers_in_every_moment(self):
        slowest = moments.walk(self, self.check_answers)
        for name, took in slowest.items():
            print("%-18s slowest ping %.1f ms" % (name, 1000 * took))


class Closes(k.KestrovaTestCase):
    def check_ends(self, side, holds, ask, how):
        """ask() closes the window as a player would; the program must end
        within CLOSE_LIMIT with status 0. Returns the seconds it took."""
        self.assertTrue(holds(), "the program left the moment before it was closed")
        asked = time.monotonic()
        ask()
        try:
            code = side.program.wait(CLOSE_LIMIT)
        except k.Timeout:
            code = None
        if code is None:
            self.fail("still running %.1f s after %s; %s" % (CLOSE_LIMIT, how, self.what_followed(side, asked)))
        took = side.program.ended - asked
        self.assertEqual(0, code, "exit status after %s" % how)
        self.assertLessEqual(took, CLOSE_LIMIT)
        if side.program.name == k.SERVER_BINARY:
            self.assertTrue(moments.port_taken_again(side.run_dir.port),
                            "port %d not free for a new server once the server ended" % side.run_dir.port)
        return took

    def what_followed(self, side, asked):
        """What the player saw after a close the program did not take: an end
        later on, or openbox marking the window as not responding (it pings a
        window it was asked to close)."""
        d, w = side.display, side.window

        def settled():
            if not side.program.running():
                return "it ended %.1f s after it was asked" % (time.monotonic() - asked)
            if "Not Responding" in d.visible_title(w):
                return "openbox titled it %r %.1f s after it was asked" % (d.visible_title(w), time.monotonic() - asked)
            return None
        try:
            return k.wait_until(settled, MARKING_TIME, "an end or a mark", interval=0.1)
        except k.Timeout:
            return "still running, not marked as not responding, %.0f s after it was asked" % MARKING_TIME

    def test_window_manager_closes_in_every_moment(self):
        def check(moment, side, holds):
            title = k.TITLES[side.program.name]
            took = self.check_ends(side, holds, lambda: side.display.close_window(title), "wmctrl -c")
            print("%s: ended %.0f ms after wmctrl -c" % (moment.name, 1000 * took))
            return took

        moments.walk(self, check)

    def test_escape_ends_in_every_moment(self):
        def check(moment, side, holds):
            side.focus()
            took = self.check_ends(side, holds, lambda: side.display.press("Escape"), "Escape")
            print("%s: ended %.0f ms after Escape" % (moment.name, 1000 * took))
            return took

        moments.walk(self, check)


if __name__ == "__main__":
    unittest.main()
