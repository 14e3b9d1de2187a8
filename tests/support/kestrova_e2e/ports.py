"""Ports on loopback: free ones, and what listens or lingers, read from the
kernel's TCP tables without connecting."""

import socket

__all__ = ["TCP_FIN_WAIT2", "TCP_TIME_WAIT", "TCP_LISTEN", "listening_sockets", "connection_states", "is_listening",
           "free_port"]


_TCP_TABLES = ("/proc/net/tcp", "/proc/net/tcp6")
# The kernel's numbers for the TCP states in those tables.
TCP_FIN_WAIT2, TCP_TIME_WAIT, TCP_LISTEN = "05", "06", "0A"


def _tcp_sockets(tables):
    """(local port, state, socket inode) of every TCP socket in these tables."""
    for table in tables:
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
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


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
