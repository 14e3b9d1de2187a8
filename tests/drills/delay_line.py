"""A wire with a delay each way between two network namespaces, for a kernel
without netem: a TUN device in each namespace, and this process carrying
every IP packet from one to the other after the delay. Nothing it carries
leaves the machine.

Jitter: each packet waits DELAY_MS plus an amount drawn evenly from
-JITTER_MS to +JITTER_MS, but never leaves before one sent earlier the same
way: each direction keeps its order, as one path through the internet does,
and a late packet holds back the ones behind it.

Loss: a TCP stream loses no bytes, so a lost segment shows to the programs as
a stall: the receiving end holds what came after it until the sender's
retransmission arrives, a retransmission time later (200 ms at the least on
Linux, plus the path's round trip; 200-370 ms as measured on real paths).
So a segment that carries data is, with probability LOSS, held back that
long, drawn evenly from 200 to 370 ms, and everything behind it the same way
waits for it. Nothing is dropped, so neither end's TCP ever retransmits.

It also writes down every line of the game's protocol that crosses it, with
the time it was sent ("a2b", "b2a") and the time it was handed on to the
other end ("a2b@", "b2a@"), which is how a test counts each program's frames
and when each state reached the client.

Usage: delay_line.py NS_A DEV_A NS_B DEV_B DELAY_MS LOG [JITTER_MS [LOSS [SEED]]]
LOSS is a fraction (0.01 for 1%). Prints "ready" once both devices exist;
runs until terminated."""

import ctypes
import fcntl
import heapq
import itertools
import os
import random
import select
import struct
import sys
import time

_libc = ctypes.CDLL(None, use_errno=True)
CLONE_NEWNET = 0x40000000
TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000


def tun_in(namespace, name):
    """A TUN device made inside the namespace (a device moved there later
    would lose its file)."""
    home = os.open("/proc/self/ns/net", os.O_RDONLY)
    target = os.open("/run/netns/" + namespace, os.O_RDONLY)
    try:
        if _libc.setns(target, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns " + namespace)
        try:
            fd = os.open("/dev/net/tun", os.O_RDWR)
            fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
        finally:
            if _libc.setns(home, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns back")
    finally:
        os.close(home)
        os.close(target)
    return fd


class Lines:
    """The protocol's lines in one direction, from TCP segments in order of
    sequence; a segment sent again adds nothing."""

    def __init__(self):
        self.next_seq = {}
        self.partial = {}

    def feed(self, packet):
        if len(packet) < 20 or packet[0] >> 4 != 4 or packet[9] != 6:
            return []
        ip_len = (packet[0] & 15) * 4
        total = struct.unpack("!H", packet[2:4])[0]
        tcp = packet[ip_len:total]
        if len(tcp) < 20:
            return []
        flow = (packet[12:20], tcp[0:4])
        seq = struct.unpack("!I", tcp[4:8])[0]
        payload = tcp[(tcp[12] >> 4) * 4:]
        flags = tcp[13]
        if flags & 0x02:  # SYN: the stream starts after it
            self.next_seq[flow] = (seq + 1) & 0xFFFFFFFF
            self.partial[flow] = b""
            return []
        expected = self.next_seq.get(flow)
        if expected is None or not payload:
            return []
        skip = (expected - seq) & 0xFFFFFFFF
        if skip >= len(payload):
            return []  # already seen
        data = payload[skip:]
        self.next_seq[flow] = (expected + len(data)) & 0xFFFFFFFF
        text = self.partial[flow] + data
        *lines, self.partial[flow] = text.split(b"\r\n")
        return lines


RETRANSMIT_S = (0.200, 0.370)


def carries_data(packet):
    if len(packet) < 20 or packet[0] >> 4 != 4 or packet[9] != 6:
        return False
    ip_len = (packet[0] & 15) * 4
    total = struct.unpack("!H", packet[2:4])[0]
    return total - ip_len > (packet[ip_len + 12] >> 4) * 4 if total >= ip_len + 20 else False


class Path:
    """One direction's timing: delay, jitter within its order, and loss as a stall."""

    def __init__(self, delay, jitter, loss, rng):
        self.delay, self.jitter, self.loss, self.rng = delay, jitter, loss, rng
        self.last_due = 0.0

    def due(self, now, packet):
        wait = self.delay + self.rng.uniform(-self.jitter, self.jitter)
        if self.loss and carries_data(packet) and self.rng.random() < self.loss:
            wait += self.rng.uniform(*RETRANSMIT_S)
        self.last_due = max(now + max(0.0, wait), self.last_due)
        return self.last_due


def main():
    ns_a, dev_a, ns_b, dev_b, delay_ms, log_path = sys.argv[1:7]
    jitter_ms, loss, seed = (sys.argv[7:] + ["0", "0", "1"][len(sys.argv[7:]):])[:3]
    rng = random.Random(int(seed))
    a, b = tun_in(ns_a, dev_a), tun_in(ns_b, dev_b)
    names = {a: "a2b", b: "b2a"}
    other = {a: b, b: a}
    paths = {fd: Path(float(delay_ms) / 1000, float(jitter_ms) / 1000, float(loss), rng) for fd in (a, b)}
    lines = {a: Lines(), b: Lines()}
    handed = {a: Lines(), b: Lines()}
    queue, order = [], itertools.count()
    print("ready", flush=True)
    with open(log_path, "w", buffering=1) as log:
        while True:
            timeout = max(0.0, queue[0][0] - time.monotonic()) if queue else None
            ready, _, _ = select.select([a, b], [], [], timeout)
            now = time.monotonic()
            for fd in ready:
                packet = os.read(fd, 65535)
                heapq.heappush(queue, (paths[fd].due(now, packet), next(order), fd, packet))
                for line in lines[fd].feed(packet):
                    log.write("%.4f %s %s\n" % (now, names[fd], line.decode(errors="replace")))
            while queue and queue[0][0] <= time.monotonic():
                _, _, fd, packet = heapq.heappop(queue)
                try:
                    os.write(other[fd], packet)
                except OSError:
                    continue  # the device is down: the namespace is going away
                for line in handed[fd].feed(packet):
                    log.write("%.4f %s@ %s\n" % (time.monotonic(), names[fd], line.decode(errors="replace")))


if __name__ == "__main__":
    main()
