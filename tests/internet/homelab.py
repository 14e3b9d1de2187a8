"""A home network in network namespaces, for internet play: the player's
computer behind a home router that the test chooses, and a stretch of
internet on the router's other side where the friend is.

    home ---.                                  (the player's computer)
             br0 router wan0 --- eth0 internet (the friend)
    next ---'                                  (another computer at home)

The router is miniupnpd, as Debian ships it, with the nftables ruleset it
expects, in the router namespace; what it forwards is what
`nft list table inet filter` shows there, and what it has granted is its lease
file. Router kinds (ROUTERS): UPnP only, NAT-PMP only, one that answers
neither, one behind carrier-grade NAT (its outside address in 100.64.0.0/10),
one that says yes to a mapping but forwards nothing, one that answers
discovery but never its UPnP calls, and a fake PCP/NAT-PMP router
(fake_pcp.py) in miniupnpd's place for each way a router was seen to
misbehave (FAKE_FAULTS). The router also counts what the home
network asks of routers (router_questions).

The traffic rule: nothing any program of these tests sends may leave the
namespaces. Every program starts through HomeLab.spawn or HomeLab.run (or
with HomeLab.wrapper), which name the namespace it runs in and refuse any
other than this lab's own, checked to exist and to be another network than
the machine's before anything starts. The router is stopped by its process id
and the namespaces removed however a test ends; those of a test that was
killed outright are swept away by the next lab that starts.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import uuid

import kestrova_e2e as k
from kestrova_e2e.processes import at_termination, forget_termination

__all__ = ["HomeLab", "LabCase", "LeaseWatch", "ROUTERS", "lab_unavailable", "HOME", "NEXT", "ROUTER_LAN", "HOME6",
           "NEXT6", "FRIEND6", "ROUTER_WAN6", "LAB_PREFIX"]

# The addresses of the lab. The router's outside address must look public:
# miniupnpd refuses every mapping when its outside address is private or
# shared (which is how the carrier-grade NAT router is made), so the internet
# side uses 11.22.33.0/24, which exists only inside these namespaces.
HOME, NEXT, ROUTER_LAN = "192.168.77.10", "192.168.77.20", "192.168.77.1"
HOME6, NEXT6, ROUTER_LAN6 = "2001:db8:77::10", "2001:db8:77::20", "2001:db8:77::1"
ROUTER_WAN6, FRIEND6 = "2001:db8:ff::2", "2001:db8:ff::1"
LAN_NET, LAN_NET6 = "192.168.77.0/24", "2001:db8:77::/64"
# The outside of an ordinary router and of one behind carrier-grade NAT:
# (router's outside address, the friend's address).
PUBLIC_WAN = ("11.22.33.2", "11.22.33.1")
SHARED_WAN = ("100.64.0.2", "100.64.0.1")

HTTP_PORT = 2189  # the router's UPnP description and control
NATPMP_PORT = 5351
SSDP_PORT = 1900
LAB_PREFIX = "kestrova-lab-"
STATE_ROOT = "/tmp"


class RouterKind:
    def __init__(self, name, upnp, natpmp, wan=PUBLIC_WAN, forwards=True, stalls=False, fake=None, lifetime=3600):
        self.name, self.upnp, self.natpmp, self.forwards = name, upnp, natpmp, forwards
        self.stalls = stalls
        self.wan, self.friend = wan
        # The fake router's fault, and the longest lease it grants.
        self.fake, self.lifetime = fake, lifetime

    @property
    def answers(self):
        return self.upnp or self.natpmp


# UPnP and NAT-PMP each alone: the game asks both at once and shows the
# first that maps, so a router with both would show NAT-PMP's side.
ROUTERS = {r.name: r for r in (
    RouterKind("upnp", upnp=True, natpmp=False),
    RouterKind("natpmp", upnp=False, natpmp=True),
    RouterKind("silent", upnp=False, natpmp=False),
    RouterKind("cgnat", upnp=True, natpmp=True, wan=SHARED_WAN),
    # Maps, and leases, but its forward chain never looks at the mappings.
    RouterKind("deaf", upnp=True, natpmp=False, forwards=False),
    # Answers discovery, then never answers on its UPnP control port: each
    # call waits until the client's own time-out.
    RouterKind("stalling", upnp=True, natpmp=False, stalls=True),
)}
# The fake PCP/NAT-PMP router's faults (fake_pcp.py), each a router kind
# "fake-FAULT" of its own; those that come with time grant short leases, so
# that the renewal that finds them comes within seconds.
FAKE_FAULTS = {"none": 3600, "natpmp-only": 3600, "late": 3600, "short": 3600, "wrong": 3600, "forget": 4,
               "new-address": 4, "noncanonical": 3600, "lapse": 2}
ROUTERS.update({"fake-" + fault: RouterKind("fake-" + fault, upnp=False, natpmp=False, fake=fault, lifetime=lifetime)
                for fault, lifetime in FAKE_FAULTS.items()})
FAKE_ROUTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_pcp.py")

TOOLS = (("miniupnpd", "miniupnpd"), ("nft", "nftables"), ("upnpc", "miniupnpc"), ("natpmpc", "natpmpc"),
         ("ip", "iproute2"))


def lab_unavailable():
    """Why the lab cannot be built here; None when it can."""
    if os.geteuid() != 0:
        return "the home network lab needs root (network namespaces)"
    for tool, package in TOOLS:
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            return "no %s (package %s, which tools/install-deps.sh test installs)" % (tool, package)
    return None


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def sweep_stale_labs():
    """Removes the namespaces of labs whose test process is gone (killed by a
    runner's time-out before it could clean up), with whatever still runs in
    them: only our own, named after the test process that made them."""
    try:
        names = os.listdir("/run/netns")
    except OSError:
        return
    for name in names:
        m = re.match(re.escape(LAB_PREFIX) + r"(\d+)-", name)
        if not m or _alive(int(m.group(1))):
            continue
        pids = subprocess.run(["ip", "netns", "pids", name], capture_output=True, text=True).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
        subprocess.run(["ip", "netns", "del", name], capture_output=True)
    for name in os.listdir(STATE_ROOT):
        m = re.match(re.escape(LAB_PREFIX) + r"(\d+)-\d+$", name)
        if m and not _alive(int(m.group(1))):
            shutil.rmtree(os.path.join(STATE_ROOT, name), ignore_errors=True)


def _netns_inode(path):
    return os.stat(path).st_ino


class HomeLab:
    """One home network with its router, built by start() and removed by
    close(). Namespaces: "home" (the player's computer), "next" (another
    computer on the same home network), "router" and "internet" (the friend).
    """

    PLACES = ("home", "next", "router", "internet")
    _count = 0

    def __init__(self, kind, log_dir):
        self.kind = ROUTERS[kind] if isinstance(kind, str) else kind
        HomeLab._count += 1
        tag = "%s%d-%d-" % (LAB_PREFIX, os.getpid(), HomeLab._count)
        self.namespaces = {place: tag + place for place in self.PLACES}
        self.dir = os.path.join(log_dir, "lab-%s-%d" % (self.kind.name, HomeLab._count))
        os.makedirs(self.dir, exist_ok=True)
        # miniupnpd refuses a long lease file name (it rewrites the file
        # through a name of its own, in a small buffer): a short folder of
        # the lab's own, copied beside the logs when the lab closes.
        self.state_dir = os.path.join(STATE_ROOT, tag.rstrip("-"))
        self.lease_file = os.path.join(self.state_dir, "leases")
        # Where MiniSSDPd's socket would be: nothing listens there, so neither
        # the router nor a client asks the machine's own MiniSSDPd, if any.
        self.no_minissdpd = os.path.join(self.state_dir, "no-minissdpd")
        self.config_file = os.path.join(self.dir, "miniupnpd.conf")
        self.router_log = os.path.join(self.dir, "miniupnpd.log")
        self.router = None
        self._made = []
        self._children = []
        self._termination = None

    # --- the traffic rule ----------------------------------------------------

    def _namespace(self, where):
        """The namespace of one of the lab's places, checked to exist and to be
        another network than the machine's own: nothing starts otherwise."""
        name = self.namespaces.get(where)
        if name is None or name not in self._made:
            raise RuntimeError("refusing to start a program outside the lab's namespaces (%r)" % (where,))
        path = "/run/netns/" + name
        if not os.path.exists(path):
            raise RuntimeError("the lab's namespace %s is gone" % name)
        if _netns_inode(path) == _netns_inode("/proc/self/ns/net"):
            raise RuntimeError("the lab's namespace %s is the machine's own network" % name)
        return name

    def wrapper(self, where):
        """What goes before a program's path to start it in one of the lab's
        places; `ip netns exec` execs the program, which keeps its process id."""
        return k.netns_exec(self._namespace(where))

    def is_inside(self, pid, where):
        """Whether the process runs in that place's network (its own, not the
        machine's)."""
        try:
            return _netns_inode("/proc/%d/ns/net" % pid) == _netns_inode("/run/netns/" + self.namespaces[where])
        except OSError:
            return False

    def run(self, where, argv, timeout=30, check=False):
        """Runs a program to its end in one of the lab's places; returns
        (exit status, standard output and error as text)."""
        result = subprocess.run(self.wrapper(where) + list(argv), capture_output=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        out = (result.stdout + result.stderr).decode(errors="replace")
        if check and result.returncode != 0:
            raise RuntimeError("%s in %s failed (%d): %s" % (" ".join(argv), where, result.returncode, out))
        return result.returncode, out

    def spawn(self, where, argv, **kwargs):
        """Starts a program in one of the lab's places; it is stopped when the
        lab closes, and dies with the test process (kestrova_e2e.spawn)."""
        proc = k.spawn(self.wrapper(where) + list(argv), **kwargs)
        self._children.append(proc)
        return proc

    # --- building ------------------------------------------------------------

    def start(self):
        sweep_stale_labs()
        # A runner's SIGTERM, or the end of the test process, takes the lab down too.
        self._termination = at_termination(self.close)
        try:
            os.makedirs(self.state_dir)
            self._build_network()
            self._build_router()
        except BaseException:
            self.close()
            raise
        return self

    def _make_namespace(self, place):
        name = self.namespaces[place]
        # close() removes what was made, and runs on the test process's
        # termination too, which a test's own clean-ups would not.
        k.make_namespace(name, lambda *removal: self._made.append(name))
        # A fresh namespace starts with IPv6 on; duplicate address detection
        # is skipped (nodad) where addresses are added.
        self._sysctl(place, "net.ipv6.conf.all.accept_dad=0", "net.ipv6.conf.default.accept_dad=0")

    def _sysctl(self, place, *settings):
        self.run(place, ["sysctl", "-q", "-w"] + list(settings), check=True)

    def _veth(self, a, a_dev, b, b_dev):
        k.ip("-n", self.namespaces[a], "link", "add", a_dev, "type", "veth", "peer", "name", b_dev, "netns",
             self.namespaces[b])

    def _address(self, place, dev, *addresses):
        ns = self.namespaces[place]
        for address in addresses:
            extra = ["nodad"] if ":" in address else []
            k.ip("-n", ns, "addr", "add", address, "dev", dev, *extra)
        k.ip("-n", ns, "link", "set", dev, "up")

    def _route(self, place, *route):
        family = ["-6"] if ":" in route[0] + (route[2] if len(route) > 2 else "") else []
        k.ip(*(family + ["-n", self.namespaces[place], "route", "add"] + list(route)))

    def _build_network(self):
        for place in self.PLACES:
            self._make_namespace(place)
        wan, friend = self.kind.wan, self.kind.friend
        # The home network: a bridge on the router with both computers on it.
        k.ip("-n", self.namespaces["router"], "link", "add", "br0", "type", "bridge")
        for place, address, address6 in (("home", HOME, HOME6), ("next", NEXT, NEXT6)):
            self._veth(place, "eth0", "router", "lan-" + place)
            k.ip("-n", self.namespaces["router"], "link", "set", "lan-" + place, "master", "br0", "up")
            self._address(place, "eth0", address + "/24", address6 + "/64")
            self._route(place, "default", "via", ROUTER_LAN)
            self._route(place, "::/0", "via", ROUTER_LAN6)
        self._address("router", "br0", ROUTER_LAN + "/24", ROUTER_LAN6 + "/64")
        # The internet: the router's outside and the friend.
        self._veth("router", "wan0", "internet", "eth0")
        self._address("router", "wan0", wan + "/24", ROUTER_WAN6 + "/64")
        self._address("internet", "eth0", friend + "/24", FRIEND6 + "/64")
        self._route("router", "default", "via", friend)
        self._route("router", "::/0", "via", FRIEND6)
        self._route("internet", LAN_NET6, "via", ROUTER_WAN6)
        self._sysctl("router", "net.ipv4.ip_forward=1", "net.ipv6.conf.all.forwarding=1")

    def _ruleset(self):
        # The names are miniupnpd's own defaults, and the configuration names
        # them too, so releases that changed a default still agree.
        forward = "jump miniupnpd" if self.kind.forwards else "# no look at the mappings: forwards nothing"
        stall = "tcp dport %d drop" % HTTP_PORT if self.kind.stalls else ""
        return """
table inet filter {
    chain watch {
        type filter hook prerouting priority -300; policy accept;
        iifname "br0" udp dport { %d, %d } counter
    }
    chain input {
        type filter hook input priority 0; policy accept;
        %s
    }
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        iifname "br0" oifname "br0" accept
        iifname "br0" oifname "wan0" accept
        %s
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
        oifname "wan0" meta nfproto ipv4 masquerade
    }
    chain postrouting_miniupnpd {
    }
}
""" % (SSDP_PORT, NATPMP_PORT, stall, forward)

    def _config(self):
        yes = lambda on: "yes" if on else "no"
        return "\n".join([
            "ext_ifname=wan0",
            "listening_ip=br0",
            "http_port=%d" % HTTP_PORT,
            "enable_upnp=" + yes(self.kind.upnp),
            # The older name of the NAT-PMP switch, which later releases still read.
            "enable_natpmp=" + yes(self.kind.natpmp),
            "secure_mode=yes",
            "system_uptime=no",
            "lease_file=" + self.lease_file,
            # No minissdpd: a path nothing listens on, in the lab's folder.
            "minissdpdsocket=" + self.no_minissdpd,
            "uuid=%s" % uuid.uuid4(),
            "upnp_table_name=filter",
            "upnp_nat_table_name=filter",
            "upnp_forward_chain=miniupnpd",
            "upnp_nat_chain=prerouting_miniupnpd",
            "upnp_nat_postrouting_chain=postrouting_miniupnpd",
            "allow 1024-65535 %s 1024-65535" % LAN_NET,
            "deny 0-65535 0.0.0.0/0 0-65535",
        ]) + "\n"

    def _build_router(self):
        ruleset = os.path.join(self.dir, "ruleset.nft")
        with open(ruleset, "w") as f:
            f.write(self._ruleset())
        self.run("router", ["nft", "-f", ruleset], check=True)
        if self.kind.fake:
            return self._build_fake_router()
        if not self.kind.answers:
            return
        with open(self.config_file, "w") as f:
            f.write(self._config())
        open(self.lease_file, "w").close()
        # In the foreground (-d), stopped by its process id; never the
        # machine's own service.
        with open(self.router_log, "wb") as log:
            self.router = self.spawn("router", ["miniupnpd", "-f", self.config_file, "-P",
                                                os.path.join(self.state_dir, "miniupnpd.pid"), "-d"],
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        k.wait_until(self._router_ready, 15, "miniupnpd to listen in the router (log: %s)" % self.router_log)

    def _build_fake_router(self):
        self.fake_log = os.path.join(self.dir, "fake_pcp.log")
        self.router = self.spawn("router", [sys.executable, FAKE_ROUTER, "--fault", self.kind.fake, "--leases",
                                            self.lease_file, "--log", self.fake_log,
                                            "--lifetime", str(self.kind.lifetime)],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if self.router.stdout.readline() != b"listening\n":
            raise RuntimeError("the fake router did not start: %s" % self.router.stdout.read().decode(errors="replace"))

    def fake_said(self):
        """What the fake router has written down, one line an event."""
        with open(self.fake_log, errors="replace") as f:
            return f.read()

    def _router_ready(self):
        if self.router.poll() is not None:
            with open(self.router_log, errors="replace") as f:
                raise RuntimeError("miniupnpd ended (%s): %s" % (self.router.returncode, f.read()[-2000:]))
        if not self.is_inside(self.router.pid, "router"):
            return False
        tables = ["/proc/%d/net/%s" % (self.router.pid, t) for t in ("tcp", "tcp6")]
        if self.kind.upnp and HTTP_PORT not in {port for port, _ in k.listening_sockets(tables)}:
            return False
        if self.kind.natpmp and not _udp_bound(self.router.pid, NATPMP_PORT):
            return False
        return True

    # --- what the router has granted -----------------------------------------

    def leases(self):
        """The router's lease file, one tuple a mapping: (protocol, outside
        port, inside address, inside port, expiry, description)."""
        try:
            with open(self.lease_file) as f:
                rows = f.read().splitlines()
        except OSError:
            return []
        return [tuple(row.split(":", 5)) for row in rows if row.strip()]

    def ruleset(self):
        """What the router forwards now: its table as nft lists it."""
        return self.run("router", ["nft", "list", "table", "inet", "filter"], check=True)[1]

    def router_questions(self):
        """How many packets the home network has sent to the routers'
        discovery and NAT-PMP ports (UDP 1900 and 5351, any address, IPv4 or
        IPv6), counted as they arrive at the router, answered or not."""
        m = re.search(r"counter packets (\d+)", _chains(self.ruleset()).get("watch", ""))
        return int(m.group(1))

    def forwarded_ports(self):
        """The outside ports the router's ruleset forwards now: (IPv4, IPv6).
        An IPv4 mapping is a DNAT rule in prerouting_miniupnpd, an IPv6 pinhole
        an accept rule for an IPv6 address in miniupnpd (which nft prints as
        raw header matches, `@nh,192,128`, or decoded, `ip6 daddr`)."""
        chains = _chains(self.ruleset())
        ipv4 = {int(p) for p in re.findall(r"dport (\d+) .*?dnat", chains.get("prerouting_miniupnpd", ""))}
        ipv6 = set()
        for rule in chains.get("miniupnpd", "").splitlines():
            port = re.search(r"dport (\d+)", rule)
            if port and ("@nh,192,128" in rule or "ip6 " in rule):
                ipv6.add(int(port.group(1)))
        return ipv4, ipv6

    # --- ending ---------------------------------------------------------------

    def close(self):
        for proc in reversed(self._children):
            k.processes.stop_process(proc)
        self._children = []
        for name in reversed(self._made):
            subprocess.run(["ip", "netns", "del", name], capture_output=True)
        self._made = []
        if os.path.isdir(self.state_dir):
            shutil.copytree(self.state_dir, os.path.join(self.dir, "router-state"), dirs_exist_ok=True)
            shutil.rmtree(self.state_dir, ignore_errors=True)
        if self._termination is not None:
            forget_termination(self._termination)
            self._termination = None


def _chains(listing):
    """The rules of each chain in an `nft list table` listing, by chain name."""
    chains, current = {}, None
    for line in listing.splitlines():
        m = re.match(r"\s*chain (\S+) \{", line)
        if m:
            current = m.group(1)
            chains[current] = ""
        elif current is not None:
            chains[current] += line.strip() + "\n"
    return chains


def _udp_bound(pid, port):
    for table in ("/proc/%d/net/udp" % pid, "/proc/%d/net/udp6" % pid):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        if any(int(row.split()[1].rsplit(":", 1)[1], 16) == port for row in rows):
            return True
    return False


PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.py")


class LabCase(k.KestrovaTestCase):
    """Gives each test a home network with the router kind named by ROUTER,
    removed however the test ends; skipped, with the reason, where the lab
    cannot be built (not root, a router package missing)."""

    ROUTER = None

    def setUp(self):
        reason = lab_unavailable()
        if reason:
            print(reason)
            self.skipTest(reason)
        super().setUp()
        self.lab = HomeLab(self.ROUTER, self.bench.log_dir)
        self.addCleanup(self.lab.close)
        self.lab.start()

    # --- probes ---------------------------------------------------------------

    def listen(self, where, port):
        """A probe listening on the port in one of the lab's places; read its
        peer with peer_of."""
        proc = self.lab.spawn(where, [sys.executable, PROBE, "listen", str(port)], stdout=subprocess.PIPE,
                              stdin=subprocess.DEVNULL)
        self.addCleanup(proc.stdout.close)
        self.assertEqual(b"listening\n", proc.stdout.readline(), "the probe in %s did not listen" % where)
        return proc

    def peer_of(self, listener, timeout=5):
        try:
            listener.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("nothing reached the listening probe")
        return listener.stdout.read().decode().split()[-1]

    def reach(self, where, host, port, seconds=2.0):
        """What a connection from one of the lab's places to host:port meets:
        "connected", "refused" or "timeout"."""
        status, out = self.lab.run(where, [sys.executable, PROBE, "connect", host, str(port), str(seconds)],
                                   timeout=seconds + 20)
        self.assertEqual(0, status, out)
        return out.strip()

    def assertReachesHome(self, host, port, expected_peer, where="internet"):
        """A connection from `where` to host:port lands on the home computer,
        which sees the connection come from expected_peer."""
        listener = self.listen("home", port)
        self.assertEqual("connected", self.reach(where, host, port))
        self.assertEqual(expected_peer, self.peer_of(listener))

    def assertClosedFromOutside(self, host, port):
        """Nothing from the internet side reaches the home computer there,
        though it listens."""
        listener = self.listen("home", port)
        self.assertNotEqual("connected", self.reach("internet", host, port))
        self.assertIsNone(listener.poll())
        k.processes.stop_process(listener)

    # --- the router's own clients --------------------------------------------

    def upnpc(self, *args, where="home"):
        """Debian's upnpc, with no MiniSSDPd: (status, output)."""
        return self.lab.run(where, ["upnpc", "-p", self.lab.no_minissdpd] + list(args),
                            timeout=60)

    def natpmpc(self, *args, where="home"):
        return self.lab.run(where, ["natpmpc", "-g", ROUTER_LAN] + list(args), timeout=200)


class LeaseWatch:
    """Watches the router's lease of one port from a thread of its own (it
    only reads a file) and stamps when it appeared and when it went."""

    def __init__(self, lab, port, interval=0.01):
        self._lab, self._port, self._interval = lab, str(port), interval
        self.granted = None  # the first time the lease was there
        self.removed = None  # the first time it was gone again after that
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def leased(self):
        return any(lease[1] == self._port for lease in self._lab.leases())

    def _run(self):
        while not self._stop.is_set():
            now = time.monotonic()
            there = self.leased()
            if there and self.granted is None:
                self.granted = now
            elif not there and self.granted is not None and self.removed is None:
                self.removed = now
            self._stop.wait(self._interval)

    def close(self):
        self._stop.set()
        self._thread.join()
