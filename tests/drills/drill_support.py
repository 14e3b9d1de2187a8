"""What the fault drills add to the end-to-end bench (kestrova_e2e): sanitizer
reports per program, the listening ports of a process, and peers that send
what no real program would."""

import os
import random
import re
import socket
import threading
import time

import kestrova_e2e as k

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "UndefinedBehaviorSanitizer", "WARNING: AddressSanitizer")


def sanitizer_reports(program):
    """Every sanitizer report the program wrote, on its standard error or,
    when the sanitizer lane sends reports to files, in its own report file."""
    reports = []
    with open(program.stderr_path, errors="replace") as f:
        err = f.read()
    if any(mark in err for mark in SANITIZER_MARKS):
        reports.append(err)
    folder = os.environ.get("KESTROVA_SANITIZER_REPORTS")
    if folder and os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.endswith(".%d" % program.pid):
                with open(os.path.join(folder, name), errors="replace") as f:
                    reports.append(f.read())
    return reports


def listening_ports(pid):
    """The TCP ports a process listens on, found from its open sockets."""
    inodes = set()
    fd_dir = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fd_dir):
            target = os.readlink(os.path.join(fd_dir, fd))
            m = re.match(r"socket:\[(\d+)\]", target)
            if m:
                inodes.add(m.group(1))
    except OSError:
        return set()
    # The process's own view: it may live in another network namespace.
    tables = ("/proc/%d/net/tcp" % pid, "/proc/%d/net/tcp6" % pid)
    return {port for port, inode in k.listening_sockets(tables) if inode in inodes}


def watch_exit(program):
    """Stamps the program's end as it happens, for a test that checks on it
    only later (waiting on a process from another thread is safe; starting
    one is not)."""
    def wait():
        program.proc.wait()
        if program.ended is None:
            program.ended = time.monotonic()
    threading.Thread(target=wait, daemon=True).start()


def sparse_file(path, head, size):
    """A file of `size` bytes that starts with `head` and holds zeros after it,
    taking no disk space for them."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


class DrillCase(k.KestrovaTestCase):
    def assertEndsWell(self, program, within, what=None):
        """Exit status 0 within the deadline and no sanitizer report."""
        what = what or program.name
        self.assertEqual(0, program.wait(within), "%s exit status" % what)
        self.assertEqual([], sanitizer_reports(program), "%s sanitizer reports" % what)

    def assertAliveFor(self, program, seconds, what=None):
        """The program keeps running for this long: no crash, no early end."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertTrue(program.running(), "%s ended early (status %s)" % (
                what or program.name, program.proc.poll()))
            time.sleep(0.1)
        self.assertEqual([], sanitizer_reports(program))

    def assertNoticeThenExit(self, program, lost_at, what=None):
        """The loss is shown for the notice's 5 s, then the program ends well."""
        self.assertEndsWell(program, k.NOTICE_HIGH + 10, what)
        self.assertTookBetween(program.ended - lost_at, k.NOTICE_LOW, k.NOTICE_HIGH + 5,
                               "%s from the loss to its exit" % (what or program.name))


# --- noise ------------------------------------------------------------------


def _number(rng):
    return rng.choice([0, 1, -1, 2, 9, 11, 37, 62, 63, 73, 74, 99, 100, 101, -2, 666, 665,
                       2 ** 31 - 1, -2 ** 31, 2 ** 31, -2 ** 31 - 1, 10 ** 12, rng.randint(-10 ** 6, 10 ** 6)])


def noise(rng, size):
    """`size` bytes of what a broken or hostile peer might send: raw bytes,
    number soup, and well-formed messages with values far out of range (never
    a score of 10, which would end a client's game on purpose)."""
    parts, total = [], 0
    while total < size:
        kind = rng.randrange(4)
        if kind == 0:
            part = rng.randbytes(rng.randint(1, 2048))
        elif kind == 1:
            part = bytes(rng.choice(b"0123456789,-+\r\n \t\x00") for _ in range(rng.randint(1, 512)))
        elif kind == 2:
            values = [_number(rng) for _ in range(9)]
            values[6:8] = [v if v != 10 else 11 for v in values[6:8]]
            part = (",".join(str(v) for v in values) + ",666\r\n").encode()
        else:
            part = ("%d\r\n" % _number(rng)).encode()
        parts.append(part)
        total += len(part)
    return b"".join(parts)[:size]


class Noise:
    """Sends noise on a connected socket once a frame, in bursts of up to 64 KiB,
    until stopped. A burst the peer's buffers cannot take is cut short: a slow
    reader is what the game is, not a fault of the drill."""

    BURST = 64 * 1024

    def __init__(self, sock, seed):
        self.sock = sock
        self.rng = random.Random(seed)
        self.sent = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            burst = noise(self.rng, self.rng.choice([self.rng.randint(0, 64), self.rng.randint(0, self.BURST)]))
            try:
                # Never blocks: the same socket is being read by another thread.
                self.sent += self.sock.send(burst, socket.MSG_DONTWAIT) if burst else 0
            except BlockingIOError:
                pass
            except OSError:
                return
            self._stop.wait(k.FRAME)

    def stop(self):
        self._stop.set()
        self._thread.join(5)


