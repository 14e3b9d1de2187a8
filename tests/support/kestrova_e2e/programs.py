"""Run directories as a player sets them up, and the programs started in them."""

import os
import shutil
import subprocess
import tempfile
import time

from .builds import LINUX, WINDOWS, Programs, build_dir
from .constants import ASSETS
from .processes import forget_sweep, spawn, stop_process, sweep_on_termination
from .waiting import Timeout

__all__ = ["RunDir", "Program"]


class RunDir:
    """A working directory as a player would set one up: settings files and
    assets. For drills: port or address None leaves that settings file out,
    omit leaves assets out, corrupt fills them with junk, write replaces any
    file with other text."""

    def __init__(self, port, address="127.0.0.1", omit=(), corrupt=(), parent=None, assets_dir=None):
        self.path = tempfile.mkdtemp(prefix="kestrova-e2e-", dir=parent)
        sweep_on_termination(self.path)
        self.port = port
        if port is not None:
            self.write("PORTA.txt", "%d\n" % port)
        if address is not None:
            self.write("IP-SERVIDOR.txt", address + "\n")
        for asset in ASSETS:
            target = os.path.join(self.path, asset)
            if asset in omit:
                continue
            if asset in corrupt:
                self.write(asset, "not a real %s\n" % asset)
            else:
                os.symlink(os.path.join(assets_dir or build_dir(), asset), target)

    def write(self, name, text):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(text)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
        forget_sweep(self.path)


class Program:
    # `wrapper` goes before the program's path, e.g. ["ip", "netns", "exec", NAME]
    # to start it inside a network namespace; it must exec the program in its
    # own place, so the process id stays the program's. `programs` says which
    # build (Linux's by default); Windows programs run through wine on the
    # given desktop. With stdout_pipe the program writes its standard output
    # into a pipe, which stdout() reads without waiting, instead of into a file.
    # An installed program starts as the desktop's menu starts it: `env` then
    # holds only what a player's session gives (the display is added to it),
    # and without a run directory it starts in / and finds its own. `args`
    # follow the program's path on its command line.
    def __init__(self, binary, run_dir, display, log_dir, wrapper=(), programs=None, desktop=None,
                 stdout_pipe=False, env=None, args=()):
        self.name = binary
        self.display = display
        self.desktop = desktop
        programs = programs or Programs(LINUX)
        env = display.env if env is None else dict(env, DISPLAY=display.name)
        if programs.kind == WINDOWS:
            wrapper = list(wrapper) + ["wine"]
            env = dict(env, **desktop.env)
        os.makedirs(log_dir, exist_ok=True)
        self.stdout_path = os.path.join(log_dir, binary + ".stdout")
        self.stderr_path = os.path.join(log_dir, binary + ".stderr")
        self._piped = b"" if stdout_pipe else None
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = spawn(list(wrapper) + [programs.path(binary)] + list(args), cwd=run_dir.path if run_dir else "/",
                              env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE if stdout_pipe else out, stderr=err)
        if stdout_pipe:
            os.set_blocking(self.proc.stdout.fileno(), False)
        self.started = time.monotonic()
        self.ended = None

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        """The exit status; raises Timeout if the program is still running at the deadline."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("%s still running after %.1f s" % (self.name, timeout))
        if self.ended is None:
            self.ended = time.monotonic()
        return code

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def stop(self):
        stop_process(self.proc)
        if self.proc.stdout is not None:
            self.stdout()
            self.proc.stdout.close()

    def stdout(self):
        """What the program has written to its standard output so far."""
        if self._piped is None:
            with open(self.stdout_path, errors="replace") as f:
                return f.read()
        if not self.proc.stdout.closed:
            while True:
                try:
                    chunk = os.read(self.proc.stdout.fileno(), 4096)
                except BlockingIOError:
                    break
                if not chunk:
                    break
                self._piped += chunk
        return self._piped.decode(errors="replace")
