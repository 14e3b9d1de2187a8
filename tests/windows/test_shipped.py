"""The zip's folder as a player unpacks it: the Windows server started in it,
with its own PORTA.txt and assets, on a Windows desktop made for it alone,
plays a whole game to 10 against the Linux client."""

import fcntl
import os
import shutil
import tempfile
import unittest

import kestrova_e2e as k
import test_game

SHIPPED_PORT = 27015
# Two runs of this test on one machine would both want the shipped port: the
# second waits for the first.
PORT_WAIT = 600


def hold_port_turn(port):
    lock = open(os.path.join(tempfile.gettempdir(), "kestrova-port-%d.lock" % port), "w")

    def taken():
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False
    k.wait_until(taken, PORT_WAIT, "this machine's other game on port %d to end" % port, interval=1.0)
    return lock


class ShippedFolder(test_game.WholeGame):
    def setUp(self):
        # Taken first, so it is let go after the bench has stopped the programs.
        self.addCleanup(hold_port_turn(SHIPPED_PORT).close)
        super().setUp()

    def make_pair(self):
        folder = k.programs_for(k.SERVER_BINARY).directory
        with open(os.path.join(folder, "PORTA.txt")) as f:
            port = int(f.read())
        self.assertEqual(SHIPPED_PORT, port)
        self.assertFalse(k.is_listening(port), "port %d, which the folder names, is taken on this machine" % port)

        run_dir = self.bench.run_dir(None, address=None, omit=k.ASSETS)
        shutil.copytree(folder, run_dir.path, dirs_exist_ok=True)
        shipped = k.Programs(k.WINDOWS, run_dir.path)
        server = k.side(self.bench, k.SERVER_BINARY, run_dir, programs=shipped,
                        desktop=self.bench.wine_desktop(fresh=True))
        k.wait_listening(server.program, port)
        relay = self.bench.relay(port)
        client = k.client_side(self.bench, relay.port)
        return server, client, relay

if __name__ == "__main__":
    unittest.main()
