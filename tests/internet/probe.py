"""A probe for the home network lab, run inside one of its namespaces: it
listens for one connection, or tries one, and says what happened on one line.

Usage: probe.py listen PORT          prints "listening", then "peer ADDRESS"
       probe.py connect HOST PORT SECONDS
                                     prints "connected", "refused" or "timeout"
"""

import socket
import sys


def listen(port):
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("::", port))
        s.listen(1)
        print("listening", flush=True)
        conn, peer = s.accept()
        conn.close()
        address = peer[0][7:] if peer[0].startswith("::ffff:") else peer[0]
        print("peer", address, flush=True)


def connect(host, port, seconds):
    try:
        socket.create_connection((host, port), timeout=seconds).close()
        print("connected")
    except ConnectionRefusedError:
        print("refused")
    except (socket.timeout, TimeoutError):
        print("timeout")
    except OSError as e:
        print("error", e.strerror or e)


if __name__ == "__main__":
    if sys.argv[1:2] == ["listen"] and len(sys.argv) == 3:
        listen(int(sys.argv[2]))
    elif sys.argv[1:2] == ["connect"] and len(sys.argv) == 5:
        connect(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    else:
        print(__doc__)
        sys.exit(2)
