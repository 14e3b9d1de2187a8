"""Ready-made set-ups: a program on its own display with its window, the
pairs a test plays with, and the test case that gives each test a Bench."""

import unittest

from .bench import Bench
from .builds import programs_for
from .constants import CLIENT_BINARY, CLIENT_TITLE, SERVER_BINARY, SERVER_TITLE
from .ports import free_port, is_listening
from .screens import pads_at
from .waiting import Timeout, wait_until

__all__ = ["Side", "TITLES", "side", "server_side", "client_side", "wait_listening", "listening_server",
           "server_with_scripted_client", "client_with_scripted_server", "real_pair", "KestrovaTestCase",
           "steer_to_the_ends"]


class Side:
    """One program on its own display, with its window."""

    def __init__(self, bench, program, display, window, run_dir):
        self.bench, self.program, self.display = bench, program, display
        self.window, self.run_dir = window, run_dir

    def capture(self):
        return self.display.capture(self.window)

    def focus(self):
        self.display.focus(self.window)

    def wait_for_picture(self, predicate, timeout, what):
        """Polls captures until predicate accepts one; returns that picture.
        On time-out the last capture is kept beside the logs."""
        last = []

        def good():
            try:
                picture = self.capture()
            except RuntimeError:
                return None  # a window being resized or closed: look again
            last[:] = [picture]
            return picture if predicate(picture) else None
        try:
            return wait_until(good, timeout, what, interval=0.1)
        except Timeout as e:
            if last:
                path = self.bench.save(last[0], "timeout-%s.png" % self.program.name)
                raise Timeout("%s; last picture: %s" % (e, path)) from None
            raise


TITLES = {SERVER_BINARY: SERVER_TITLE, CLIENT_BINARY: CLIENT_TITLE}


def side(bench, binary, run_dir, display=None, **start_options):
    """The program started in run_dir, its window up; on a display of its own
    unless one is given. The options go to Bench.start: which build, which
    Windows desktop, a wrapper, an environment of its own."""
    display = display or bench.display()
    program = bench.start(binary, run_dir, display, **start_options)
    return Side(bench, program, display, display.find_window(TITLES[binary], program=program), run_dir)


def _side(bench, binary, port, display=None, args=(), wrapper=(), **run_options):
    programs = programs_for(binary)
    display = display or bench.display()
    run_options.setdefault("assets_dir", programs.directory)
    return side(bench, binary, bench.run_dir(port, **run_options), display, programs=programs, args=args,
                wrapper=wrapper)


def server_side(bench, port, display=None, args=(), wrapper=(), **run_options):
    """The real server, its window up; it may still be drawing its waiting screen.
    On a display of its own unless one is given; `args` on its command line,
    `wrapper` before it (see Program)."""
    return _side(bench, SERVER_BINARY, port, display, args, wrapper, **run_options)


def client_side(bench, port, display=None, args=(), wrapper=(), **run_options):
    return _side(bench, CLIENT_BINARY, port, display, args, wrapper, **run_options)


def wait_listening(program, port, timeout=15.0):
    def ready():
        if not program.running():
            raise AssertionError("%s ended before listening on port %d" % (program.name, port))
        return is_listening(port)
    wait_until(ready, timeout, "port %d to listen" % port)


def listening_server(bench, port=None, display=None, **run_options):
    """The real server listening on the port (a free one unless given), which
    it does once its waiting screen is drawn. Its port is run_dir.port."""
    port = free_port() if port is None else port
    server = server_side(bench, port, display, **run_options)
    wait_listening(server.program, port)
    return server


def server_with_scripted_client(bench, states=0, timeout=10, display=None, **client_options):
    """A real server on a free port with a scripted client connected to it,
    once the client has received `states` states. Returns (server, peer).
    The server is on a display of its own unless one is given; the options go
    to the ScriptedClient (answer, action)."""
    server = listening_server(bench, display=display)
    peer = bench.scripted_client(server.run_dir.port, **client_options)
    if states:
        peer.states.wait_for(states, timeout)
    return server, peer


def client_with_scripted_server(bench, actions=0, timeout=10, **side_options):
    """A real client connected to a scripted server on a free port, once the
    server has received `actions` actions. Returns (client, peer). The options
    go to client_side (a display, run directory options)."""
    port = free_port()
    peer = bench.scripted_server(port)
    client = client_side(bench, port, **side_options)
    peer.accept()
    if actions:
        peer.actions.wait_for(actions, timeout)
    return client, peer


def real_pair(bench, relay=True, display=None, paced=False):
    """A real server and a real client, each on its own display unless one
    is given for both, connected through a recording relay when asked (a
    paced one: see Relay). Returns (server, client, relay)."""
    server = listening_server(bench, display=display)
    port = server.run_dir.port
    between = bench.relay(port, paced) if relay else None
    client = client_side(bench, between.port if relay else port, display=display)
    return server, client, between


class KestrovaTestCase(unittest.TestCase):
    """Gives each test a Bench that is closed however the test ends."""

    def setUp(self):
        for binary in (SERVER_BINARY, CLIENT_BINARY):
            reason = programs_for(binary).unavailable()
            if reason:
                print(reason)
                self.skipTest(reason)
        self.bench = Bench(self.id())
        self.addCleanup(self.bench.close)

    def assertTookBetween(self, seconds, low, high, what):
        self.assertTrue(low <= seconds <= high,
                        "%s took %.1f s, expected between %.1f and %.1f s" % (what, seconds, low, high))


def steer_to_the_ends(server, client, timeout=30):
    """Holds Up on the server and Down on the client until each paddle shows at
    its end in both windows: the server's picture shows the client's move (the
    actions cross), the client's the server's (the states cross). The keys stay down."""
    server.focus()
    server.display.key_down("Up")
    client.focus()
    client.display.key_down("Down")
    steered = lambda p: pads_at(p, (2, 62), (97, 1))
    server.wait_for_picture(steered, timeout, "the steered paddles on the server")
    client.wait_for_picture(steered, timeout, "the steered paddles on the client")
