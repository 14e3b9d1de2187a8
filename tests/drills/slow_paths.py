"""The two real programs in network namespaces of their own, joined by the
delay line (delay_line.py), and what their messages on it tell: each
program's frames, the client's moves and taps as the server's states show
them, and how long each key took to reach the client's picture. The
slow-network drills and the feel benchmark (bench/network_feel.py) share it.

Needs root (network namespaces)."""

import contextlib
import os
import subprocess
import sys
import time

import kestrova_e2e as k
from drill_support import listening_ports

PORT = 27015
SERVER_ADDRESS, CLIENT_ADDRESS = "10.77.0.1", "10.77.0.2"
DELAY_LINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delay_line.py")

# The row the client's paddle starts on; the holds aim it back there.
HOME_ROW = k.START_CLIENT_PAD[1]


def has_netem():
    """Whether the kernel delays packets with tc netem, tried in a namespace
    of its own."""
    with contextlib.ExitStack() as stack:
        try:
            probe = k.make_namespace("kestrova-probe-%d" % os.getpid(), stack.callback)
            k.ip("netns", "exec", probe, "tc", "qdisc", "add", "dev", "lo", "root", "netem", "delay", "1ms")
            return True
        except (subprocess.CalledProcessError, FileNotFoundError):
            return False


class SlowPath:
    """Two namespaces joined by the delay line, the server and the client in
    them, each on a display of its own. Ended with close()."""

    def __init__(self, bench, delay_ms, jitter_ms=0, loss=0.0, seed=1, build=None, netem=False):
        """With netem, tc netem delays the packets instead (where the kernel
        has it): nothing is then written down (wire_log is None)."""
        self._stack = contextlib.ExitStack()
        tag = "%d-%d" % (os.getpid(), time.monotonic_ns() % 100000)
        self.server_ns, self.client_ns = "kestrova-s-" + tag, "kestrova-c-" + tag
        self.wire_log = None if netem else os.path.join(bench.log_dir, "wire-%s.log" % tag)
        try:
            self._namespaces()
            if netem:
                self._join_with_netem(delay_ms)
            else:
                self._join(delay_ms, jitter_ms, loss, seed)
            # Another build than the environment's (the benchmark's "before") by its folder.
            programs = {"programs": k.Programs(k.LINUX, build)} if build else {}
            self.server = k.side(bench, k.SERVER_BINARY, bench.run_dir(PORT),
                                 wrapper=k.netns_exec(self.server_ns), **programs)
            k.wait_until(lambda: PORT in listening_ports(self.server.program.pid), 15, "the server listening")
            self.client = k.side(bench, k.CLIENT_BINARY, bench.run_dir(PORT, address=SERVER_ADDRESS),
                                 wrapper=k.netns_exec(self.client_ns), **programs)
        except BaseException:
            self.close()
            raise

    def _namespaces(self):
        for ns in (self.server_ns, self.client_ns):
            k.make_namespace(ns, self._stack.callback)

    def _devices(self):
        return "ks" + self.server_ns[-6:], "kc" + self.client_ns[-6:]

    def _join_with_netem(self, delay_ms):
        devs = self._devices()
        k.ip("link", "add", devs[0], "type", "veth", "peer", "name", devs[1])
        for ns, dev, address in ((self.server_ns, devs[0], SERVER_ADDRESS), (self.client_ns, devs[1], CLIENT_ADDRESS)):
            k.ip("link", "set", dev, "netns", ns)
            k.ip("-n", ns, "addr", "add", address + "/30", "dev", dev)
            k.ip("-n", ns, "link", "set", dev, "up")
            k.ip("netns", "exec", ns, "tc", "qdisc", "add", "dev", dev, "root", "netem", "delay", "%dms" % delay_ms)

    def _join(self, delay_ms, jitter_ms, loss, seed):
        devs = self._devices()
        wire = k.spawn([sys.executable, DELAY_LINE, self.server_ns, devs[0], self.client_ns, devs[1],
                        str(delay_ms), self.wire_log, str(jitter_ms), str(loss), str(seed)],
                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self._stack.callback(wire.wait)
        self._stack.callback(wire.terminate)
        if wire.stdout.readline() != b"ready\n":
            raise RuntimeError("the delay line did not start")
        for ns, dev, address in ((self.server_ns, devs[0], SERVER_ADDRESS), (self.client_ns, devs[1], CLIENT_ADDRESS)):
            k.ip("-n", ns, "addr", "add", address + "/30", "dev", dev)
            k.ip("-n", ns, "link", "set", dev, "up")

    def close(self):
        self._stack.close()

    def wire(self):
        return Wire(self.wire_log)


class Wire:
    """The delay line's log: every state and action, when sent and when handed on."""

    def __init__(self, path):
        self.rows = {"a2b": [], "b2a": [], "a2b@": [], "b2a@": []}
        with open(path) as f:
            for row in f:
                when, direction, text = (row.rstrip("\n").split(" ", 2) + [""])[:3]
                self.rows[direction].append((float(when), text))
        self.states = [(t, k.parse_state(text + "\r\n")) for t, text in self.rows["a2b"]]
        self.states = [(t, s) for t, s in self.states if s is not None]
        self.actions = [(t, int(text)) for t, text in self.rows["b2a"] if text.lstrip("-").isdigit()]
        self.shown = [(t, s) for t, s in ((t, k.parse_state(x + "\r\n")) for t, x in self.rows["a2b@"]) if s]

    @staticmethod
    def rate(messages):
        return (len(messages) - 1) / (messages[-1][0] - messages[0][0]) if len(messages) > 1 else 0.0

    def server_fps(self):
        return self.rate(self.rows["a2b"])

    def client_fps(self):
        return self.rate(self.rows["b2a"])

    def thrown_away(self):
        """Actions that reached the server and were never taken: the server
        takes one each frame, and each frame sends one state."""
        states = self.rows["a2b"]
        if len(states) < 2:
            return 0
        # Between the first state and the last: what came before the first
        # frame or after the last one was never anyone's to take.
        first, last = states[0][0], states[-1][0]
        came = sum(1 for t, _ in self.rows["b2a@"] if first < t <= last)
        return max(0, came - (len(states) - 1))

    def minutes(self):
        return (self.rows["a2b"][-1][0] - self.rows["a2b"][0][0]) / 60

    def moves(self):
        """(sent up, sent down, shown up, shown down): the client's moves on
        the wire, and the client paddle's rows in the server's states."""
        sent_up = sum(1 for _, a in self.actions if a == 1)
        sent_down = sum(1 for _, a in self.actions if a == -1)
        rows = [s[1] for _, s in self.states]
        steps = [b - a for a, b in zip(rows, rows[1:])]
        return sent_up, sent_down, sum(-d for d in steps if d < 0), sum(d for d in steps if d > 0)

    def row_now(self):
        return self.states[-1][1][1] if self.states else HOME_ROW

    def client_frames(self):
        return [t for t, _ in self.rows["b2a"]]

    def picture_times(self, presses):
        """For each (time, direction) key press, how long until the client's
        picture showed the paddle moved that way, or None when it never did
        before the next press the same way. The client applies a state in the
        frame whose receive finds it and draws it in the next frame, which
        sends its action right after drawing."""
        frames = self.client_frames()
        out = []
        for i, (pressed, way) in enumerate(presses):
            until = next((t for t, w in presses[i + 1:] if w == way), float("inf"))
            shown_at = next((t for (_, before), (t, s) in zip(self.shown, self.shown[1:])
                             if pressed <= t < until and (s[1] - before[1]) * way < 0), None)  # up: a smaller row
            later = [f for f in frames if shown_at is not None and f >= shown_at]
            out.append(later[1] - pressed if len(later) > 1 else None)
        return out


class Player:
    """Holds Up and taps Down on the client, on a schedule: a hold, a gap, a
    burst of taps a few frames apart, a gap. A tap is a move of its own, and
    a burst puts taps where a stall or a late packet brings them to the
    server together with other actions. The hold is made longer or shorter
    to bring the paddle back to its home row, away from the walls."""

    def __init__(self, path, hold=0.33, gap=0.6, taps=5, tap_gap=0.2):
        self.path, self.hold, self.gap, self.taps, self.tap_gap = path, hold, gap, taps, tap_gap
        # The first press of each hold and of each burst: (time the key went
        # down, 1 up or -1 down), far enough apart to tell which move is whose.
        self.presses = []
        self.tapped = 0
        path.client.focus()

    def cycle(self):
        display = self.path.client.display
        row = self.path.wire().row_now()
        hold = min(0.6, max(0.07, self.hold + 0.035 * (row - HOME_ROW)))
        self.presses.append((time.monotonic(), 1))
        display.key_down("Up")
        time.sleep(hold)
        display.key_up("Up")
        time.sleep(self.gap)
        self.presses.append((time.monotonic(), -1))
        for i in range(self.taps):
            if i:
                time.sleep(self.tap_gap)
            display.tap("Down")
            self.tapped += 1
        time.sleep(self.gap)

    def play(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.cycle()
        time.sleep(1.5)  # the last moves reach the server and come back
