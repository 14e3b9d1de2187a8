"""The bench: owns everything one test starts and stops it again."""

import os
import shutil
import socket
import tempfile

from .builds import WINDOWS, WineDesktop, build_dir, programs_for
from .constants import CLIENT_BINARY, SERVER_BINARY
from .display import SCREEN, Display
from .peers import Relay, ScriptedClient, ScriptedServer
from .programs import Program, RunDir

__all__ = ["Bench"]


class Bench:
    """Owns everything one test starts and stops it all, newest first."""

    def __init__(self, name):
        self.name = name
        # Under ctest, within the test's own folder: two tests may run the same
        # Python test (a Linux and a Windows build) side by side.
        self.log_dir = os.path.join(build_dir(), "e2e-logs", os.environ.get("KESTROVA_TEST_NAME", ""), name)
        shutil.rmtree(self.log_dir, ignore_errors=True)
        os.makedirs(self.log_dir)
        self._cleanups = []

    def _own(self, thing, stop):
        self._cleanups.append(stop)
        return thing

    def display(self, autorepeat=True, screen=SCREEN, window_manager=False, framebuffer=False):
        """An Xvfb display of its own; with window_manager, openbox manages it;
        with framebuffer, its screen can be read at any moment (ScreenMemory)."""
        index = sum(1 for f in os.listdir(self.log_dir) if f.startswith("xvfb"))
        fb_dir = None
        if framebuffer:
            fb_dir = os.path.join(self.log_dir, "framebuffer%d" % index)
            os.makedirs(fb_dir)
        d = Display(os.path.join(self.log_dir, "xvfb%d.log" % index), autorepeat=autorepeat, screen=screen,
                    window_manager=window_manager, framebuffer_dir=fb_dir)
        return self._own(d, d.stop)

    def run_dir(self, port, **options):
        # Under the logs: a run the runner killed leaves nothing in /tmp, and
        # the next run of the same test sweeps it away.
        options.setdefault("parent", self.log_dir)
        r = RunDir(port, **options)
        return self._own(r, r.remove)

    def wine_desktop(self, fresh=False):
        """A Windows desktop for one program. Fresh: made for this test alone,
        as on a machine where wine never ran, and removed after it."""
        root = tempfile.mkdtemp(prefix="wine-", dir=self.log_dir) if fresh else None
        d = WineDesktop(root)

        def stop():
            d.release()
            if root:
                shutil.rmtree(root, ignore_errors=True)
        return self._own(d, stop)

    def start(self, binary, run_dir, display, programs=None, desktop=None, **options):
        """The one way a test starts a program: logged beside the test's logs
        and stopped with the bench. The build is the environment's unless
        given; a Windows program gets a desktop of its own unless given. The
        options go to Program (wrapper, stdout_pipe, env, args)."""
        programs = programs or programs_for(binary)
        log_dir = os.path.join(self.log_dir, "%s-%d" % (binary, len(self._cleanups)))
        os.makedirs(log_dir)
        if programs.kind == WINDOWS and desktop is None:
            desktop = self.wine_desktop()
        p = Program(binary, run_dir, display, log_dir, programs=programs, desktop=desktop, **options)
        return self._own(p, p.stop)

    def start_server(self, run_dir, display):
        return self.start(SERVER_BINARY, run_dir, display)

    def start_client(self, run_dir, display):
        return self.start(CLIENT_BINARY, run_dir, display)

    def scripted_client(self, port, **options):
        c = ScriptedClient(port, **options)
        return self._own(c, c.close)

    def scripted_server(self, port, silent=False):
        s = ScriptedServer(port, silent=silent)
        return self._own(s, s.close)

    def relay(self, server_port, paced=False):
        r = Relay(server_port, paced)
        return self._own(r, r.close)

    def listener(self, port):
        """Holds a port so that nobody else can bind it."""
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("0.0.0.0", port))
        s.listen(1)
        return self._own(s, s.close)

    def write_log(self, name, text):
        with open(os.path.join(self.log_dir, name), "w") as f:
            f.write(text)

    def save(self, picture, name):
        path = os.path.join(self.log_dir, name)
        picture.save_png(path)
        return path

    def close(self):
        while self._cleanups:
            stop = self._cleanups.pop()
            try:
                stop()
            except Exception:  # one stuck resource must not keep the others alive
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
