"""A wire with a delay each way between two network namespaces, for a kernel
without netem: a TUN device in each namespace, and this process carrying
every IP packet from one to the other after the delay. Nothing it carries
leaves the machine.

It also writes down every line of the game's protocol that crosses it, with
the time it was sent, which is how a test counts each program's frames.

Usage: delay_line.py NS_A DEV_A NS_B DEV_B DELAY_MS LOG
Prints "ready" once both devices exist; runs until terminated."""

import ctypes
import fcntl
import heapq
import itertools
import os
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


def main():
    ns_a, dev_a, ns_b, dev_b, delay_ms, log_path = sys.argv[1:7]
    delay = float(delay_ms) / 1000
    a, b = tun_in(ns_a, dev_a), tun_in(ns_b, dev_b)
    names = {a: "a2b", b: "b2a"}
    other = {a: b, b: a}
    lines = {a: Lines(), b: Lines()}
    queue, order = [], itertools.count()
    print("ready", flush=True)
    with open(log_path, "w", buffering=1) as log:
        while True:
            timeout = max(0.0, queue[0][0] - time.monotonic()) if queue else None
            ready, _, _ = select.select([a, b], [], [], timeout)
            now = time.monotonic()
            for fd in ready:
                packet = os.read(fd, 65535)
                heapq.heappush(queue, (now + delay, next(order), other[fd], packet))
                for line in lines[fd].feed(packet):
                    log.write("%.4f %s %s\n" % (now, names[fd], line.decode(errors="replace")))
            while queue and queue[0][0] <= time.monotonic():
                _, _, fd, packet = heapq.heappop(queue)
                try:
                    os.write(fd, packet)
                except OSError:
                    pass  # the device is down: the namespace is going away


if __name__ == "__main__":
    main()
