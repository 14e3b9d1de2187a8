"""A scriptable PCP (RFC 6887) and NAT-PMP (RFC 6886) router for the home
network lab, run inside the lab's router namespace in miniupnpd's place on
UDP 5351. It maps for real: each mapping is a DNAT rule (an IPv6 pinhole an
accept rule) in the chains miniupnpd would fill, and a line in the lease file
in miniupnpd's format, so the lab's checks read it as they read miniupnpd.

Its faults (--fault), one at a time, each a way a real router was seen to
misbehave:

    none          a plain PCP router
    natpmp-only   NAT-PMP alone: "unsupported version" to PCP
    late          NAT-PMP alone, each answer 400 ms late (the client resends,
                  and every question is answered twice)
    short         maps, then answers in 4 bytes (PCP and NAT-PMP alike)
    wrong         answers first for another port and another nonce (NAT-PMP:
                  another port), then right
    forget        restarts 1 s after its first mapping: its mappings gone,
                  its epoch back to 0
    new-address   its outside address changes 1 s after its first mapping
    noncanonical  gives its outside address in a form no IPv4 reply has
                  (IPv4-compatible, ::11.22.33.2, not ::ffff:11.22.33.2)
    lapse         falls silent after its first mapping; the lease runs out

Usage: fake_pcp.py --fault FAULT --leases FILE --log FILE [--lifetime S]
       [--address A] [--new-address A]
Prints "listening" once its sockets are bound.
"""

import argparse
import os
import select
import socket
import struct
import subprocess
import sys
import time

LAN, LAN6 = "192.168.77.1", "2001:db8:77::1"
PORT = 5351
TCP = 6


class Router:
    def __init__(self, args):
        self.args = args
        self.fault = args.fault
        self.address = args.address
        self.started = time.monotonic()
        self.mappings = {}  # (internal address, port) -> (outside port, expiry, nonce)
        self.first_mapping = None
        self.incident_done = False
        self.later = []  # (when, socket, bytes, peer)
        self.log = open(args.log, "a", buffering=1)

    def note(self, text):
        self.log.write("%.3f %s\n" % (time.monotonic() - self.started, text))

    def epoch(self):
        return int(time.monotonic() - self.started)

    # --- what it forwards -------------------------------------------------------

    def nft(self, *rule):
        subprocess.run(["nft"] + list(rule), check=True)

    def write_rules(self):
        """The chains and the lease file, written again from the mappings."""
        for chain in ("prerouting_miniupnpd", "miniupnpd"):
            self.nft("flush", "chain", "inet", "filter", chain)
        rows = []
        for (inside, port), (outside, expiry, _) in sorted(self.mappings.items()):
            if ":" in inside:
                self.nft("add", "rule", "inet", "filter", "miniupnpd", "ip6", "daddr", inside, "tcp", "dport",
                         str(port), "accept")
            else:
                self.nft("add", "rule", "inet", "filter", "prerouting_miniupnpd", "iifname", "wan0", "tcp", "dport",
                         str(outside), "dnat", "ip", "to", "%s:%d" % (inside, port))
                self.nft("add", "rule", "inet", "filter", "miniupnpd", "ip", "daddr", inside, "tcp", "dport",
                         str(port), "accept")
            rows.append("TCP:%d:%s:%d:%d:fake %s" % (outside, inside, port, int(expiry), self.fault))
        tmp = self.args.leases + ".new"
        with open(tmp, "w") as f:
            f.write("".join(row + "\n" for row in rows))
        os.replace(tmp, self.args.leases)

    def map(self, inside, port, lifetime, nonce):
        if lifetime == 0:
            known = self.mappings.get((inside, port))
            if known and nonce is not None and known[2] != nonce:
                self.note("delete of %s:%d refused: another nonce" % (inside, port))
                return 0, False
            self.mappings.pop((inside, port), None)
            self.note("deleted %s:%d" % (inside, port))
        else:
            lifetime = min(lifetime, self.args.lifetime)
            self.mappings[(inside, port)] = (port, time.time() + lifetime, nonce)
            self.note("mapped %s:%d for %d s" % (inside, port, lifetime))
            if self.first_mapping is None:
                self.first_mapping = time.monotonic()
        self.write_rules()
        return lifetime, True

    # --- the faults that come with time -------------------------------------------

    def tick(self):
        now = time.monotonic()
        if self.first_mapping is not None and not self.incident_done and now - self.first_mapping >= 1.0:
            self.incident_done = True
            if self.fault == "forget":
                self.note("restart: mappings forgotten, epoch 0")
                self.started = now
                self.mappings.clear()
                self.write_rules()
            elif self.fault == "new-address":
                self.note("outside address now %s" % self.args.new_address)
                subprocess.run(["ip", "addr", "add", self.args.new_address + "/24", "dev", "wan0"], check=True)
                self.address = self.args.new_address
        expired = [key for key, (_, expiry, _) in self.mappings.items() if expiry <= time.time()]
        for key in expired:
            self.note("lease of %s:%d ran out" % key)
            del self.mappings[key]
        if expired:
            self.write_rules()
        for item in [i for i in self.later if i[0] <= now]:
            self.later.remove(item)
            item[1].sendto(item[2], item[3])

    # --- answering ----------------------------------------------------------------

    def answer(self, sock, data, peer):
        if self.fault == "lapse" and self.first_mapping is not None:
            self.note("silent: %d bytes from %s unanswered" % (len(data), peer[0]))
            return
        replies = self.replies(data, peer)
        delay = 0.4 if self.fault == "late" else 0.0
        for reply in replies:
            if delay:
                self.later.append((time.monotonic() + delay, sock, reply, peer))
            else:
                sock.sendto(reply, peer)

    def replies(self, data, peer):
        inside = peer[0][7:] if peer[0].startswith("::ffff:") else peer[0]
        if len(data) >= 2 and data[0] == 2:
            return self.pcp(data, inside)
        if len(data) >= 2 and data[0] == 0:
            return self.natpmp(data, inside)
        self.note("unreadable request of %d bytes" % len(data))
        return []

    def pcp(self, data, inside):
        if self.fault in ("natpmp-only", "late"):
            self.note("PCP request: unsupported version")
            return [bytes([0, 0x80 | data[1], 0, 1]) + struct.pack(">I", self.epoch())]
        if len(data) < 60 or data[1] != 1:
            return []
        lifetime, = struct.unpack(">I", data[4:8])
        nonce, proto, port = data[24:36], data[36], struct.unpack(">H", data[40:42])[0]
        self.note("PCP MAP %s:%d lifetime %d nonce %s" % (inside, port, lifetime, nonce.hex()))
        if proto != TCP:
            return []
        granted, ok = self.map(inside, port, lifetime, nonce)
        result = 0 if ok else 2  # NOT_AUTHORIZED
        if ":" in inside:
            outside_bytes = socket.inet_pton(socket.AF_INET6, inside)
        elif self.fault == "noncanonical":
            outside_bytes = bytes(12) + socket.inet_aton(self.address)
        else:
            outside_bytes = bytes(10) + b"\xff\xff" + socket.inet_aton(self.address)

        def reply(nonce_, port_):
            return (bytes([2, 0x81, 0, result]) + struct.pack(">II", granted, self.epoch()) + bytes(12) + nonce_ +
                    bytes([TCP, 0, 0, 0]) + struct.pack(">HH", port_, port_) + outside_bytes)
        if self.fault == "short":
            return [reply(nonce, port)[:4]]
        if self.fault == "wrong":
            return [reply(bytes(12), port), reply(nonce, port + 1), reply(nonce, port)]
        return [reply(nonce, port)]

    def natpmp(self, data, inside):
        replies = self.natpmp_replies(data, inside)
        if self.fault == "short":
            return [reply[:4] for reply in replies]
        return replies

    def natpmp_replies(self, data, inside):
        op = data[1]
        if op == 0:
            self.note("NAT-PMP address")
            return [bytes([0, 0x80, 0, 0]) + struct.pack(">I", self.epoch()) + socket.inet_aton(self.address)]
        if op in (1, 2) and len(data) >= 12:
            port, suggested, lifetime = struct.unpack(">HHI", data[4:12])
            self.note("NAT-PMP map %d %d %d" % (port, suggested, lifetime))
            granted, _ = self.map(inside, port, lifetime, None) if op == 2 else (0, True)
            out = port if lifetime else 0

            def reply(port_, out_):
                return bytes([0, 0x80 | op, 0, 0]) + struct.pack(">IHHI", self.epoch(), port_, out_, granted)
            if self.fault == "wrong" and lifetime:
                return [reply(port + 1, out + 1), reply(port, out)]
            return [reply(port, out)]
        return [bytes([0, 0x80 | op, 0, 5]) + struct.pack(">I", self.epoch())]  # unsupported opcode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fault", default="none",
                        choices=("none", "natpmp-only", "late", "short", "wrong", "forget", "new-address",
                                 "noncanonical", "lapse"))
    parser.add_argument("--leases", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=int, default=3600)
    parser.add_argument("--address", default="11.22.33.2")
    parser.add_argument("--new-address", default="11.22.33.3")
    router = Router(parser.parse_args())
    v4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    v4.bind((LAN, PORT))
    v6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    v6.bind((LAN6, PORT))
    router.write_rules()
    print("listening", flush=True)
    while True:
        ready, _, _ = select.select([v4, v6], [], [], 0.02)
        for sock in ready:
            data, peer = sock.recvfrom(2048)
            router.answer(sock, data, peer)
        router.tick()


if __name__ == "__main__":
    sys.exit(main())
