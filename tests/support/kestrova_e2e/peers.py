"""Both ends of the wire played by the bench: a scripted client or server
against a real program, and a relay that records what two real programs say."""

import select
import socket
import statistics
import threading
import time

from .constants import STATE_FIELDS
from .waiting import Timeout, wait_until

__all__ = ["LineLog", "parse_state", "ScriptedClient", "ScriptedServer", "Relay", "frame_figures", "intervals",
           "percentile"]


class LineLog:
    """Lines ending in CRLF, each stamped with the arrival time of the chunk
    that completed it."""

    def __init__(self):
        self._lines = []
        self._partial = b""
        self._cond = threading.Condition()
        self.closed = False

    def feed(self, chunk, when):
        with self._cond:
            self._partial += chunk
            while b"\r\n" in self._partial:
                line, self._partial = self._partial.split(b"\r\n", 1)
                self._lines.append((when, line.decode(errors="replace") + "\r\n"))
            self._cond.notify_all()

    def close(self):
        with self._cond:
            self.closed = True
            self._cond.notify_all()

    def lines(self):
        with self._cond:
            return list(self._lines)

    def texts(self):
        return [text for _, text in self.lines()]

    def __len__(self):
        with self._cond:
            return len(self._lines)

    def wait_for(self, count, timeout):
        """Waits until at least count lines have arrived; returns them all."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self._lines) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise Timeout("%d of %d lines after %.1f s%s" % (
                        len(self._lines), count, timeout, " (connection closed)" if self.closed else ""))
                self._cond.wait(left)
            return list(self._lines)


def _shut(sock, how=socket.SHUT_RDWR):
    try:
        sock.shutdown(how)
    except OSError:
        pass


def _pump(sock, log, on_line=None, forward=None):
    """Reads sock until it closes, logging lines; with forward, passes every
    chunk on and mirrors the end of the stream the way a direct connection
    would: an orderly close becomes an orderly close, a failure kills both."""
    failed = False
    while True:
        try:
            chunk = sock.recv(4096)
        except OSError:
            failed = True
            break
        if not chunk:
            break
        when = time.monotonic()
        before = len(log)
        log.feed(chunk, when)
        if forward is not None:
            try:
                forward.sendall(chunk)
            except OSError:
                failed = True
                break
        if on_line is not None:
            for _ in range(len(log) - before):
                on_line()
    log.close()
    if forward is not None:
        if failed:
            # shutdown, not close, wakes the other direction's blocked recv
            _shut(sock)
            _shut(forward)
        else:
            _shut(forward, socket.SHUT_WR)


def parse_state(text):
    """The ten integers of a state message, or None when it is not one."""
    if not text.endswith("\r\n"):
        return None
    fields = text[:-2].split(",")
    if len(fields) != STATE_FIELDS:
        return None
    try:
        values = [int(f) for f in fields]
    except ValueError:
        return None
    if any(f != str(v) for f, v in zip(fields, values)) or values[9] != 666:
        return None
    return values


class ScriptedClient:
    """Plays the client's side of the wire against a real server. When answering,
    it sends its current action for every state it receives, as a client does
    each frame; otherwise it leaves the server waiting."""

    def __init__(self, port, timeout=15.0, answer=True, action=0):
        self.action = action
        self.answer = answer
        self.states = LineLog()
        self.sent = []
        self._lock = threading.Lock()

        def connect():
            try:
                return socket.create_connection(("127.0.0.1", port), timeout=1.0)
            except OSError:
                return None

        self.sock = wait_until(connect, timeout, "a server listening on port %d" % port, 0.1)
        self.sock.settimeout(None)
        self.connected_at = time.monotonic()
        self._thread = threading.Thread(target=_pump, args=(self.sock, self.states, self._on_state),
                                        daemon=True)
        self._thread.start()

    def _on_state(self):
        if self.answer:
            self.send_action(self.action)

    def start_answering(self):
        """Answers from now on, starting with the state the server is waiting on."""
        self.answer = True
        self.send_action(self.action)

    def send_action(self, action):
        self.send_raw("%d\r\n" % action)

    def send_raw(self, text):
        """Sends text as it is, for actions cut short or run together."""
        with self._lock:
            try:
                self.sock.sendall(text.encode())
            except OSError:
                return
            self.sent.append((time.monotonic(), text))

    def close(self):
        _shut(self.sock)
        self.sock.close()


def _fill_queue(port):
    """Connections of our own to the port until its queue of connections to
    accept is full: the system then drops every further attempt unanswered,
    as an address that drops packets does. Returns them, left unaccepted."""
    fillers = []
    while len(fillers) < 16:
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        filler.connect_ex(("127.0.0.1", port))
        _, done, _ = select.select([], [filler], [], 0.5)
        if done and filler.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
            fillers.append(filler)
            continue
        filler.close()  # dropped: the queue is full
        if fillers:
            return fillers
        break
    for filler in fillers:
        filler.close()
    raise RuntimeError("the queue of port %d did not fill" % port)


class ScriptedServer:
    """Plays the server's side of the wire against a real client: listens,
    accepts one connection, records the actions, sends whatever states the test
    asks for.

    A silent one leaves a connecting client without an answer until accept():
    its queue is full of connections of its own, so the client's attempts are
    dropped; accept() takes those away and the client's next attempt gets in."""

    def __init__(self, port, silent=False):
        self.actions = LineLog()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", port))
        # The shortest queue the system keeps, one connection on Linux.
        self._listener.listen(0 if silent else 1)
        self._fillers = _fill_queue(port) if silent else []
        self.sock = None

    def accept(self, timeout=15.0):
        ours = {filler.getsockname() for filler in self._fillers}
        deadline = time.monotonic() + timeout
        while True:
            self._listener.settimeout(max(0.0, deadline - time.monotonic()))
            try:
                sock, peer = self._listener.accept()
            except socket.timeout:
                raise Timeout("no client connected within %.1f s" % timeout)
            if peer not in ours:
                break
            sock.close()
        for filler in self._fillers:
            filler.close()
        self._fillers = []
        self.sock = sock
        self.sock.settimeout(None)
        self.accepted_at = time.monotonic()
        threading.Thread(target=_pump, args=(self.sock, self.actions), daemon=True).start()

    def send_state(self, text):
        """Sends text as it is: a whole state, part of one, or several."""
        self.sock.sendall(text.encode())

    def close(self):
        for s in [self.sock, self._listener] + self._fillers:
            if s is not None:
                _shut(s)
                s.close()


class Relay:
    """Sits between a real client and a real server on loopback, forwarding the
    bytes untouched and recording every line with its arrival time.

    A paced relay hands the server one action for each state it sent, as the
    server reads them: the client's actions never reach the server two at a
    time, when the server (a frame behind on a busy machine) would act on the
    first alone. Every action the client sends is then one the server acts on."""

    def __init__(self, server_port, paced=False):
        self.server_port = server_port
        self.paced = paced
        self._pace_lock = threading.Lock()
        self._credits = self._passed = 0
        self._server = None
        self.states = LineLog()   # server to client
        self.actions = LineLog()  # client to server
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self.port = self._listener.getsockname()[1]
        self._socks = []
        self.error = None
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        try:
            client, _ = self._listener.accept()
            self._socks.append(client)
            server = socket.create_connection(("127.0.0.1", self.server_port), timeout=10)
            server.settimeout(None)
            self._socks.append(server)
        except OSError as e:
            self.error = e
            self.states.close()
            self.actions.close()
            return
        if not self.paced:
            threading.Thread(target=_pump, args=(server, self.states, None, client), daemon=True).start()
            _pump(client, self.actions, None, server)
            return
        self._server = server
        threading.Thread(target=_pump, args=(server, self.states, self._state_passed, client), daemon=True).start()
        _pump(client, self.actions, self._pace)
        _shut(server, socket.SHUT_WR)

    def _state_passed(self):
        with self._pace_lock:
            self._credits += 1
        self._pace()

    def _pace(self):
        with self._pace_lock:
            actions = self.actions.texts()
            while self._credits > 0 and self._passed < len(actions):
                try:
                    self._server.sendall(actions[self._passed].encode())
                except OSError:
                    return
                self._passed += 1
                self._credits -= 1

    def close(self):
        for s in [self._listener] + self._socks:
            _shut(s)
            s.close()


def frame_figures(lines, start=float("-inf"), end=float("inf")):
    """(median, 99th percentile) of the intervals in ms between the lines that
    arrived from start to end, and how many intervals that is; NaN without any."""
    gaps = [1000.0 * g for g in intervals([line for line in lines if start <= line[0] <= end])]
    if not gaps:
        return float("nan"), float("nan"), 0
    return statistics.median(gaps), percentile(gaps, 0.99), len(gaps)


def intervals(lines):
    times = [t for t, _ in lines]
    return [b - a for a, b in zip(times, times[1:])]


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    index = min(len(ordered) - 1, max(0, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]
