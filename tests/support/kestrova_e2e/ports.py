"""Ports on loopback: free ones, and what listens or lingers, read from the
kernel's TCP tables without connecting."""

import random
import socket

__all__ = ["TCP_FIN_WAIT2", "TCP_TIME_WAIT", "TCP_LISTEN", "listening_sockets", "connection_states", "is_listening",
           "is_connecting_to", "binds_plainly", "free_port"]


_TCP_TABLES = ("/proc/net/tcp", "/proc/net/tcp6")
# The kernel's numbers for the TCP states in those tables.
TCP_SYN_SENT, TCP_FIN_WAIT2, TCP_TIME_WAIT, TCP_LISTEN = "02", "05", "06", "0A"


def _tcp_rows(tables):
    for table in tables:
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            yield row.split()


def _tcp_sockets(tables):
    """(local port, state, socket inode) of every TCP socket in these tables."""
    for fields in _tcp_rows(tables):
        yield int(fields[1].rsplit(":", 1)[1], 16), fields[3], fields[9]


def listening_sockets(tables=_TCP_TABLES):
    """(port, socket inode) of every listening TCP socket in these tables, read
    without connecting (a connection would take the one client the server accepts)."""
    return {(port, inode) for port, state, inode in _tcp_sockets(tables) if state == TCP_LISTEN}


def connection_states(port, tables=_TCP_TABLES):
    """The states of the sockets on this local TCP port that do not listen:
    what is left of a game that has ended."""
    return [state for p, state, _ in _tcp_sockets(tables) if p == port and state != TCP_LISTEN]


def is_listening(port):
    """Whether some socket listens on this TCP port."""
    return any(p == port for p, _ in listening_sockets())


def is_connecting_to(port, tables=_TCP_TABLES):
    """Whether some socket is still trying to connect to this TCP port: it has
    sent its SYN and had no answer."""
    return any(int(fields[2].rsplit(":", 1)[1], 16) == port and fields[3] == TCP_SYN_SENT
               for fields in _tcp_rows(tables))


# Tests take their ports from below the range the system picks from for a bind
# to port 0 or an outgoing connection (32768 and up on Linux), so no connection
# of another test can land on one. A test claims its port for as long as it
# runs by holding a socket bound on the port CLAIM_OFFSET above it: tests
# running side by side, in Python or in C++ (tests/support/RawPeer.cpp), never
# get the same one.
PORT_POOL = range(20000, 26000)
CLAIM_OFFSET = 6000
_claims = []
_pick = random.SystemRandom()


def binds_plainly(port):
    """Whether a socket without SO_REUSEADDR can bind the port: what a
    rematch's server finds on a system where any leftover of the old
    connection (TIME_WAIT too) keeps the port, and what a free port needs."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        try:
            probe.bind(("0.0.0.0", port))
            return True
        except OSError:
            return False


def free_port():
    """A port with nobody on it, kept from every other test until this process
    ends, so only the program the test starts can take it."""
    for _ in range(1000):
        port = _pick.choice(PORT_POOL)
        claim = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            claim.bind(("0.0.0.0", port + CLAIM_OFFSET))
        except OSError:
            claim.close()
            continue
        if binds_plainly(port):
            _claims.append(claim)
            return port
        claim.close()
    raise RuntimeError("no free port in %d to %d" % (PORT_POOL[0], PORT_POOL[-1]))
