"""A client pointed at an address that never answers (its attempts dropped, as
by a firewall) keeps trying for 20 s, no less and not much more, then shows that the server must be started
first and closes 5 s later, its window answering the desktop all along; one
answered late plays.

On loopback, "no answer" is a port whose queue of connections to accept is
full: the system drops every further attempt without a word."""

import threading
import time
import unittest

import kestrova_e2e as k

GIVE_UP_LIMIT = 20.0
# What a loaded machine may add to the program's last slice of waiting.
GIVE_UP_LEEWAY = 0.5
LOOK_EVERY = 0.05
# A client that gives up sooner than this leaves a player whose server is
# slow to answer without a game.
GIVE_UP_SOONEST = GIVE_UP_LIMIT - 1.0
ANSWER_LIMIT = 1.0
# How soon after an unanswered ping came back the program must end for that
# ping not to count: its window was going. Counted from the ping's answer, not
# from when it was sent, so a loaded machine that is late to look does not
# turn the program's own end into a hang.
WINDOW_GOING = 2.0


class ConnectWatch:
    """Watches, from another thread, when a client starts trying to connect to
    the port and when it stops. Each moment is known between two times: the
    start of the last look that saw the state before it and the end of the
    first look that saw it (earliest, latest), so a watch that a loaded
    machine lets look late widens the span instead of moving the moment."""

    def __init__(self, port):
        self.port = port
        self.started = self.gave_up = None
        self.started_span = self.gave_up_span = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        previous = time.monotonic()
        while not self._stop.is_set():
            before = time.monotonic()
            connecting = k.is_connecting_to(self.port)
            after = time.monotonic()
            if connecting and self.started is None:
                self.started_span = (previous, after)
                self.started = after
            elif not connecting and self.started is not None:
                self.gave_up_span = (previous, after)
                self.gave_up = after
                return
            previous = before
            time.sleep(LOOK_EVERY)

    def trying(self):
        """The time spent trying, as (at least, at most)."""
        return self.gave_up_span[0] - self.started_span[1], self.gave_up_span[1] - self.started_span[0]

    def stop(self):
        self._stop.set()
        self._thread.join()


class NoAnswer(k.KestrovaTestCase):
    def connecting_client(self):
        """A client trying to connect to a port that drops its attempts.
        Returns (client, peer, watch)."""
        display = self.bench.display(window_manager=True)
        port = k.free_port()
        peer = self.bench.scripted_server(port, silent=True)
        watch = ConnectWatch(port)
        self.addCleanup(watch.stop)
        client = k.client_side(self.bench, port, display=display)
        k.wait_until(lambda: watch.started, 10, "the client to connect to port %d" % port)
        return client, peer, watch

    @staticmethod
    def ends_within(program, seconds):
        try:
            program.wait(seconds)
            return True
        except k.Timeout:
            return False

    def test_gives_up_after_20_s_answering_all_along(self):
        client, _, watch = self.connecting_client()
        pings, notice = [], None
        end = watch.started + GIVE_UP_LIMIT + k.NOTICE_HIGH + 5
        while client.program.running() and time.monotonic() < end:
            sent = time.monotonic() - watch.started
            try:
                took = client.display.ping(client.window, ANSWER_LIMIT)
            except RuntimeError:
                break  # the window is gone: the client has ended
            pings.append((sent, took))
            if took is None and self.ends_within(client.program, WINDOW_GOING):
                # Unanswered as the program ended: its window was going, as
                # the notice's pause ended. No desktop calls a window hung that
                # is gone so soon after it stopped answering.
                print("last ping, sent at %.1f s, met the program ending" % sent)
                pings.pop()
                break
            if watch.gave_up is not None and notice is None:
                try:
                    if k.shows_connecting_notice(client.capture()):
                        notice = time.monotonic()
                except RuntimeError:
                    pass
            time.sleep(0.2)
        code = client.program.wait(5)
        watch.stop()

        unanswered = ["%.1f s" % at for at, took in pings if took is None]
        answered = sorted(took for _, took in pings if took is not None)
        print("%d pings over %.1f s, %d unanswered; slowest %s" % (
            len(pings), time.monotonic() - watch.started, len(unanswered),
            "%.1f ms" % (1000 * answered[-1]) if answered else "-"))
        self.assertIsNotNone(watch.gave_up, "the client never stopped trying to connect")
        least, most = watch.trying()
        print("gave up after %.2f to %.2f s; ended %.1f s later with status %d" % (
            least, most, client.program.ended - watch.gave_up, code))
        self.assertLessEqual(least, GIVE_UP_LIMIT + GIVE_UP_LEEWAY, "time spent connecting, at least")
        self.assertGreaterEqual(most, GIVE_UP_SOONEST, "time spent connecting, at most")
        self.assertEqual([], unanswered, "pings not answered within %.1f s, sent at these times" % ANSWER_LIMIT)
        self.assertIsNotNone(notice, "the notice to start the server first, after giving up")
        self.assertEqual(0, code)
        self.assertTookBetween(client.program.ended - watch.gave_up, k.NOTICE_LOW, k.NOTICE_HIGH,
                               "the client from giving up to its exit")

    def test_answered_late_plays(self):
        client, peer, _ = self.connecting_client()
        took = client.display.ping(client.window, ANSWER_LIMIT)
        # The client's next attempt gets in: the system tries again 1 s, 3 s
        # and 7 s after the first.
        peer.accept(timeout=GIVE_UP_LIMIT)
        peer.send_state(k.FIRST_STATE)
        peer.actions.wait_for(3, 10)
        self.assertTrue(client.program.running())
        self.assertIsNotNone(took, "ping not answered within %.1f s while connecting" % ANSWER_LIMIT)


if __name__ == "__main__":
    unittest.main()
