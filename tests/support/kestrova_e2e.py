"""End-to-end bench for Kestrova: real programs, each on its own Xvfb display,
driven with xdotool, watched through window captures and real TCP on loopback.

The programs are Linux's from the build directory or, with KESTROVA_PROGRAMS
(or KESTROVA_SERVER_PROGRAMS / KESTROVA_CLIENT_PROGRAMS for one side) set to
"windows", the Windows build's from KESTROVA_WINDOWS_DIR, started through wine,
each on a Windows desktop (wine prefix) of its own.

Everything a test starts goes through a Bench, which stops it again when the
test ends, passes or fails. Children also die with this process (parent-death
signal), so a test runner that kills us leaves no Xvfb or game behind.
"""

import atexit
import ctypes
import fcntl
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

WIDTH, HEIGHT = 800, 600
CELL = 8
COLUMNS, ROWS = 100, 75

BLACK = (0, 0, 0)
RED = (255, 0, 0)
CYAN = (0, 255, 255)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)

SERVER_TITLE = "Kestrova - Servidor"
CLIENT_TITLE = "Kestrova - Cliente"
SERVER_BINARY = "kestrova-servidor"
CLIENT_BINARY = "kestrova-cliente"

# Where the texts land (left, top, right, bottom; right and bottom exclusive).
# Generous around what the font draws, yet clear of the border cells, so a
# text that grows by a digit still falls inside and the border stays checkable.
CLIENT_SCORE_BOX = (12, 10, 200, 48)
SERVER_SCORE_BOX = (716, 10, 792, 48)
MESSAGE_BOX = (192, 192, 792, 360)

ASSETS = ("y2k.ttf", "hit.wav")
STATE_FIELDS = 10


def build_dir():
    path = os.environ.get("KESTROVA_BUILD_DIR")
    if not path:
        raise RuntimeError("KESTROVA_BUILD_DIR must name the build directory")
    return os.path.abspath(path)


class Timeout(AssertionError):
    pass


def wait_until(predicate, timeout, what="condition", interval=0.05):
    """Polls predicate until it returns something truthy; returns that value.
    Raises Timeout naming what was awaited when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# --- where the programs come from -------------------------------------------

LINUX, WINDOWS = "linux", "windows"
PROGRAM_KINDS = (LINUX, WINDOWS)
# What a Windows test prints when it cannot run here; ctest reads it as a skip.
WINDOWS_UNAVAILABLE = "Windows programs unavailable"


class Programs:
    """One build of both programs: Linux's in the build directory, or Windows'
    in the folder the Windows build packs (KESTROVA_WINDOWS_DIR), run by wine."""

    def __init__(self, kind):
        if kind not in PROGRAM_KINDS:
            raise ValueError("programs must be one of %s, not %r" % (PROGRAM_KINDS, kind))
        self.kind = kind
        if kind == LINUX:
            self.directory, self.suffix = build_dir(), ""
        else:
            self.directory, self.suffix = os.environ.get("KESTROVA_WINDOWS_DIR"), ".exe"

    def path(self, binary):
        return os.path.join(self.directory, binary + self.suffix)

    def unavailable(self):
        """Why these programs cannot run here, or None."""
        if self.kind == LINUX:
            return None
        if not self.directory:
            return "%s: KESTROVA_WINDOWS_DIR is not set" % WINDOWS_UNAVAILABLE
        for binary in (SERVER_BINARY, CLIENT_BINARY):
            if not os.path.isfile(self.path(binary)):
                return ("%s: no %s (tools/build-windows.sh builds it from the SFML source named by "
                        "KESTROVA_SFML_SOURCE)" % (WINDOWS_UNAVAILABLE, self.path(binary)))
        for tool in ("wine", "wineserver", "wineboot"):
            if shutil.which(tool) is None:
                return "%s: no %s (apt-get install wine wine64)" % (WINDOWS_UNAVAILABLE, tool)
        return None


def programs_for(binary):
    """The build a test starts for this role: KESTROVA_SERVER_PROGRAMS or
    KESTROVA_CLIENT_PROGRAMS, else KESTROVA_PROGRAMS, else Linux's."""
    role = "SERVER" if binary == SERVER_BINARY else "CLIENT"
    kind = os.environ.get("KESTROVA_%s_PROGRAMS" % role) or os.environ.get("KESTROVA_PROGRAMS") or LINUX
    return Programs(kind)


def wine_desktops_dir():
    return os.environ.get("KESTROVA_WINE_PREFIXES") or os.path.join(build_dir(), "wine-desktops")


class WineDesktop:
    """A wine prefix held by one program. A prefix is one Windows desktop,
    where one window at a time has the keyboard: two Windows players need one
    each, as they would need two computers. Prefixes are made once (wineboot
    takes about 20 s) and kept; a lock says which ones are in use, so tests
    running side by side never share one."""

    READY = "kestrova-ready"

    def __init__(self, root=None):
        root = root or wine_desktops_dir()
        os.makedirs(root, exist_ok=True)
        index = 0
        while True:
            path = os.path.join(root, "desktop%d" % index)
            lock = open(path + ".lock", "w")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                lock.close()
                index += 1
        self.path, self._lock = path, lock
        self.env = {"WINEPREFIX": path, "WINEARCH": "win64", "WINEDEBUG": "-all",
                    # No offer to download .NET or a web browser engine.
                    "WINEDLLOVERRIDES": "mscoree,mshtml="}
        if os.path.exists(os.path.join(path, self.READY)):
            self._end_leftovers()
        else:
            self._create()

    def _wine_env(self):
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)  # no window while the prefix is made
        return env

    def _create(self):
        shutil.rmtree(self.path, ignore_errors=True)
        started = time.monotonic()
        subprocess.run(["wineboot", "--init"], env=self._wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=True)
        subprocess.run(["wineserver", "--wait"], env=self._wine_env(), timeout=120, check=False)
        with open(os.path.join(self.path, self.READY), "w") as f:
            f.write("made in %.1f s\n" % (time.monotonic() - started))

    def _end_leftovers(self):
        # A program's desktop process and services stay behind it, tied to the
        # display it ran on: end them, so the next program starts afresh.
        subprocess.run(["wineserver", "--kill"], env=self._wine_env(), timeout=30, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=self._wine_env(), timeout=30, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def release(self):
        try:
            self._end_leftovers()
        finally:
            self._lock.close()


# --- processes -------------------------------------------------------------

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_live = set()
_live_lock = threading.Lock()
_run_dirs = set()


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def spawn(argv, **kwargs):
    """Starts a process that dies with this one and is stopped at exit. Call
    from the main thread: the parent-death signal follows the thread that
    forked, not the process."""
    proc = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
    with _live_lock:
        _live.add(proc)
    return proc


def _stop(proc, grace=2.0):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    with _live_lock:
        _live.discard(proc)


@atexit.register
def _stop_everything():
    with _live_lock:
        procs = list(_live)
    for proc in procs:
        if proc.poll() is None:
            proc.kill()


def _terminate_handler(signum, frame):
    # unittest would record SystemExit as one test's error and carry on with
    # the next; a runner that asks us to stop means all of them.
    _stop_everything()
    for path in list(_run_dirs):
        shutil.rmtree(path, ignore_errors=True)
    os._exit(128 + signum)


if threading.current_thread() is threading.main_thread():
    signal.signal(signal.SIGTERM, _terminate_handler)


# --- displays --------------------------------------------------------------


class Display:
    """An Xvfb server of its own, so keys held for one program never reach another.

    Without autorepeat a held key sends its press once and nothing more, as
    when the player's desktop has repeat turned off: a press the window missed
    is then not made good by the next repeat."""

    def __init__(self, log_path, timeout=15.0, autorepeat=True):
        read_end, write_end = os.pipe()
        self._log = open(log_path, "wb")
        try:
            self._proc = spawn(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp", "-noreset"] + ([] if autorepeat else ["-r"]),
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=self._log, stderr=subprocess.STDOUT)
        finally:
            os.close(write_end)
        try:
            number = self._read_number(read_end, timeout)
        finally:
            os.close(read_end)
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("XAUTHORITY", None)

    def _read_number(self, fd, timeout):
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self._proc.poll() is not None:
                _stop(self._proc)
                raise RuntimeError("Xvfb did not start")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    _stop(self._proc)
                    raise RuntimeError("Xvfb closed its display pipe")
                text += chunk
        return text.decode().strip()

    def run(self, *argv, check=True, timeout=20.0):
        result = subprocess.run(list(argv), env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                      result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check)

    def find_window(self, title, timeout=15.0):
        """The id of the visible window with exactly this title."""
        pattern = "^%s$" % title

        def found():
            out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False).split()
            return out[0] if out else None

        return wait_until(found, timeout, "window %r on %s" % (title, self.name))

    def window_title(self, window):
        return self.xdotool("getwindowname", window).strip()

    def window_size(self, window):
        out = self.run("xwininfo", "-id", window)
        size = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Width", "Height"):
                size[key] = int(value)
        return size["Width"], size["Height"]

    def focus(self, window, timeout=10.0):
        def focused():
            self.xdotool("windowfocus", window, check=False)
            return self.xdotool("getwindowfocus", check=False).strip() == window

        wait_until(focused, timeout, "focus on window %s" % window, interval=0.1)

    # Keys go through XTEST to the focused window, like a real keyboard.
    # xdotool takes X keysym names and quietly does something else with a
    # wrong one ("Space" is not "space"), so only the game's keys are let by.
    GAME_KEYS = ("Up", "Down", "space", "Escape")

    def _key(self, action, key):
        if key not in self.GAME_KEYS:
            raise ValueError("%r is not one of the game's keys %s" % (key, self.GAME_KEYS))
        self.xdotool(action, key)

    def key_down(self, key):
        self._key("keydown", key)

    def key_up(self, key):
        self._key("keyup", key)

    def press(self, key):
        self._key("key", key)

    def window_box(self, window):
        out = self.run("xwininfo", "-id", window)
        info = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        return x, y, x + int(info["Width"]), y + int(info["Height"])

    def focus_desktop(self):
        """Gives the focus to the root window: no game window has it then."""
        root = str(int(self.run("xwininfo", "-root").split("Window id:")[1].split()[0], 16))
        self.xdotool("windowfocus", root)
        wait_until(lambda: self.xdotool("getwindowfocus", check=False).strip() == root, 5, "focus on the desktop")

    def hold_elsewhere(self, window, key):
        """Holds key down while the bare desktop has the focus and the pointer
        is off the window, so the window hears nothing of the press."""
        left, top, right, bottom = self.window_box(window)
        x, y = (0, 0) if (left > 0 or top > 0) else (1599, 1199)
        self.xdotool("mousemove", str(x), str(y))
        self.focus_desktop()
        self.key_down(key)

    def release_only(self, window, key):
        """Delivers a release of key to the window without its press, as when a
        player presses the key elsewhere and releases it over the game: press
        with the focus on the bare desktop, then focus the window and release."""
        self.hold_elsewhere(window, key)
        self.focus(window)
        self.key_up(key)

    def move_mouse(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y))

    def click(self, button=1):
        self.xdotool("click", str(button))

    def resize(self, window, width, height):
        self.xdotool("windowsize", window, str(width), str(height))

    def capture(self, window):
        result = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                                env=self.env, capture_output=True, timeout=20)
        if result.returncode != 0:
            raise RuntimeError("capture failed: %s" % result.stderr.decode(errors="replace"))
        return Picture.from_ppm(result.stdout)

    def stop(self):
        _stop(self._proc)
        self._log.close()


# --- pictures --------------------------------------------------------------


def _ppm_tokens(data, count):
    tokens, pos = [], 0
    while len(tokens) < count:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(data[start:pos])
    return tokens, pos + 1  # one whitespace byte ends the header


class Picture:
    """A window's pixels as 8-bit RGB."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        (magic, width, height, maxval), start = _ppm_tokens(data, 4)
        if magic != b"P6" or int(maxval) != 255:
            raise ValueError("expected an 8-bit binary PPM, got %r maxval %r" % (magic, maxval))
        width, height = int(width), int(height)
        rgb = data[start:start + width * height * 3]
        if len(rgb) != width * height * 3:
            raise ValueError("PPM is cut short")
        return cls(width, height, rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def cell(self, column, row):
        """The colour of the cell's 6x6 inset when the cell is drawn as the game
        draws one (black 8x8 frame, uniform inset), else None."""
        left, top = column * CELL, row * CELL
        colour = self.pixel(left + 1, top + 1)
        for y in range(top, top + CELL):
            for x in range(left, left + CELL):
                inner = left < x < left + CELL - 1 and top < y < top + CELL - 1
                if self.pixel(x, y) != (colour if inner else BLACK):
                    return None
        return colour

    def is_cell(self, column, row, colour):
        return self.cell(column, row) == tuple(colour)

    def count(self, match, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        n = 0
        for y in range(top, bottom):
            row = self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]
            for i in range(0, len(row), 3):
                if match(row[i], row[i + 1], row[i + 2]):
                    n += 1
        return n

    def count_colour(self, colour, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        pattern, n, pos = bytes(colour), 0, self.rgb.find(bytes(colour))
        while pos >= 0:
            if pos % 3 == 0:
                x, y = (pos // 3) % self.width, (pos // 3) // self.width
                if left <= x < right and top <= y < bottom:
                    n += 1
            pos = self.rgb.find(pattern, pos + 1)
        return n

    @staticmethod
    def _is_white(r, g, b):
        # Text is antialiased white on black: any light grey counts.
        return r >= 128 and g >= 128 and b >= 128 and max(r, g, b) - min(r, g, b) < 32

    def white_rows(self, box):
        """For each pixel row of the box, the (first, last) column holding text, or None."""
        left, top, right, bottom = box
        rows = []
        for y in range(top, bottom):
            xs = [x for x in range(left, right) if self._is_white(*self.pixel(x, y))]
            rows.append((xs[0], xs[-1]) if xs else None)
        return rows

    def text_lines(self, box):
        """The lines of text inside the box, top to bottom, as boxes
        (left, top, right, bottom) around their white pixels. Rows without white
        pixels separate lines; gaps of a few rows inside a line's glyphs do not
        occur with this font at these sizes."""
        lines, current = [], None
        top = box[1]
        for i, span in enumerate(self.white_rows(box) + [None]):
            y = top + i
            if span is None:
                if current is not None:
                    lines.append(tuple(current))
                    current = None
            elif current is None:
                current = [span[0], y, span[1] + 1, y + 1]
            else:
                current = [min(current[0], span[0]), current[1], max(current[2], span[1] + 1), y + 1]
        return lines

    def count_white(self, box=None):
        return self.count(self._is_white, box)

    def region(self, box):
        left, top, right, bottom = box
        return b"".join(self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]
                        for y in range(top, bottom))

    def save_png(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", "png:" + path], input=header + self.rgb, check=True)


def border_cells():
    cells = set()
    for column in range(COLUMNS):
        cells.add((column, 0))
        cells.add((column, ROWS - 1))
    for row in range(ROWS):
        cells.add((0, row))
        cells.add((COLUMNS - 1, row))
    return sorted(cells)


def cells_under(box):
    left, top, right, bottom = box
    return {(c, r) for c in range(left // CELL, (right - 1) // CELL + 1)
            for r in range(top // CELL, (bottom - 1) // CELL + 1)}


def paddle_cells(column, top_row):
    return [(column, top_row + i) for i in range(12)]


TEXT_BOXES = (CLIENT_SCORE_BOX, SERVER_SCORE_BOX, MESSAGE_BOX)


def field_problems(picture, client_pad=None, server_pad=None, ball=None):
    """How the picture differs from the field as the game draws it: every
    border cell red, the pieces given (column, top row / cell) in their colours
    and no pixel of a piece colour anywhere else. Without pieces, none may show."""
    problems = []
    if (picture.width, picture.height) != (WIDTH, HEIGHT):
        return ["picture is %dx%d" % (picture.width, picture.height)]
    under_text = set()
    for box in TEXT_BOXES[:2]:
        under_text |= cells_under(box)
    for cell in border_cells():
        if cell not in under_text and not picture.is_cell(*cell, RED):
            problems.append("border cell %s looks %s" % (cell, picture.cell(*cell)))
    expected = {}
    if client_pad is not None:
        expected.update({c: CYAN for c in paddle_cells(*client_pad)})
    if server_pad is not None:
        expected.update({c: GREEN for c in paddle_cells(*server_pad)})
    if ball is not None:
        expected[tuple(ball)] = YELLOW
    for cell, colour in sorted(expected.items()):
        if not picture.is_cell(*cell, colour):
            problems.append("cell %s looks %s, expected %s" % (cell, picture.cell(*cell), colour))
    for colour in (CYAN, GREEN, YELLOW):
        want = 36 * sum(1 for c in expected.values() if c == colour)
        got = picture.count_colour(colour)
        if got != want:
            problems.append("%d pixels of %s, expected %d" % (got, colour, want))
    return problems


def white_outside_texts(picture):
    return picture.count_white() - sum(picture.count_white(box) for box in TEXT_BOXES)


# --- run directories and programs ------------------------------------------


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


class RunDir:
    """A working directory as a player would set one up: settings files and
    assets. For drills: port or address None leaves that settings file out,
    omit leaves assets out, corrupt fills them with junk, write replaces any
    file with other text."""

    def __init__(self, port, address="127.0.0.1", omit=(), corrupt=(), parent=None, assets_dir=None):
        self.path = tempfile.mkdtemp(prefix="kestrova-e2e-", dir=parent)
        _run_dirs.add(self.path)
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
        _run_dirs.discard(self.path)


class Program:
    # `wrapper` goes before the program's path, e.g. ["ip", "netns", "exec", NAME]
    # to start it inside a network namespace; it must exec the program in its
    # own place, so the process id stays the program's. `programs` says which
    # build (Linux's by default); Windows programs run through wine on the
    # given desktop. With stdout_pipe the program writes its standard output
    # into a pipe, which stdout() reads without waiting, instead of into a file.
    def __init__(self, binary, run_dir, display, log_dir, wrapper=(), programs=None, desktop=None,
                 stdout_pipe=False):
        self.name = binary
        self.display = display
        programs = programs or Programs(LINUX)
        env = display.env
        if programs.kind == WINDOWS:
            wrapper = list(wrapper) + ["wine"]
            env = dict(env, **desktop.env)
        os.makedirs(log_dir, exist_ok=True)
        self.stdout_path = os.path.join(log_dir, binary + ".stdout")
        self.stderr_path = os.path.join(log_dir, binary + ".stderr")
        self._piped = b"" if stdout_pipe else None
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = spawn(list(wrapper) + [programs.path(binary)], cwd=run_dir.path,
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
        _stop(self.proc)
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


# --- scripted peers and relay ----------------------------------------------


class LineLog:
    """Lines ending in CRLF, each stamped with the arrival time of the chunk
    that completed it."""

    def __init__(self):
        self._lines = []
        self._partial = b""
        self._cond = threading.Condition()
        self.closed = False

    def feed(self, chunk, when):
        with self._cond:
            self._partial += chunk
            while b"\r\n" in self._partial:
                line, self._partial = self._partial.split(b"\r\n", 1)
                self._lines.append((when, line.decode(errors="replace") + "\r\n"))
            self._cond.notify_all()

    def close(self):
        with self._cond:
            self.closed = True
            self._cond.notify_all()

    def lines(self):
        with self._cond:
            return list(self._lines)

    def texts(self):
        return [text for _, text in self.lines()]

    def __len__(self):
        with self._cond:
            return len(self._lines)

    def wait_for(self, count, timeout):
        """Waits until at least count lines have arrived; returns them all."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self._lines) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise Timeout("%d of %d lines after %.1f s%s" % (
                        len(self._lines), count, timeout, " (connection closed)" if self.closed else ""))
                self._cond.wait(left)
            return list(self._lines)


def _shut(sock, how=socket.SHUT_RDWR):
    try:
        sock.shutdown(how)
    except OSError:
        pass


def _pump(sock, log, on_line=None, forward=None):
    """Reads sock until it closes, logging lines; with forward, passes every
    chunk on and mirrors the end of the stream the way a direct connection
    would: an orderly close becomes an orderly close, a failure kills both."""
    failed = False
    while True:
        try:
            chunk = sock.recv(4096)
        except OSError:
            failed = True
            break
        if not chunk:
            break
        when = time.monotonic()
        before = len(log)
        log.feed(chunk, when)
        if forward is not None:
            try:
                forward.sendall(chunk)
            except OSError:
                failed = True
                break
        if on_line is not None:
            for _ in range(len(log) - before):
                on_line()
    log.close()
    if forward is not None:
        if failed:
            # shutdown, not close, wakes the other direction's blocked recv
            _shut(sock)
            _shut(forward)
        else:
            _shut(forward, socket.SHUT_WR)


def parse_state(text):
    """The ten integers of a state message, or None when it is not one."""
    if not text.endswith("\r\n"):
        return None
    fields = text[:-2].split(",")
    if len(fields) != STATE_FIELDS:
        return None
    try:
        values = [int(f) for f in fields]
    except ValueError:
        return None
    if any(f != str(v) for f, v in zip(fields, values)) or values[9] != 666:
        return None
    return values


class ScriptedClient:
    """Plays the client's side of the wire against a real server. When answering,
    it sends its current action for every state it receives, as a client does
    each frame; otherwise it leaves the server waiting."""

    def __init__(self, port, timeout=15.0, answer=True, action=0):
        self.action = action
        self.answer = answer
        self.states = LineLog()
        self.sent = []
        self._lock = threading.Lock()

        def connect():
            try:
                return socket.create_connection(("127.0.0.1", port), timeout=1.0)
            except OSError:
                return None

        self.sock = wait_until(connect, timeout, "a server listening on port %d" % port, 0.1)
        self.sock.settimeout(None)
        self.connected_at = time.monotonic()
        self._thread = threading.Thread(target=_pump, args=(self.sock, self.states, self._on_state),
                                        daemon=True)
        self._thread.start()

    def _on_state(self):
        if self.answer:
            self.send_action(self.action)

    def start_answering(self):
        """Answers from now on, starting with the state the server is waiting on."""
        self.answer = True
        self.send_action(self.action)

    def send_action(self, action):
        self.send_raw("%d\r\n" % action)

    def send_raw(self, text):
        """Sends text as it is, for actions cut short or run together."""
        with self._lock:
            try:
                self.sock.sendall(text.encode())
            except OSError:
                return
            self.sent.append((time.monotonic(), text))

    def close(self):
        _shut(self.sock)
        self.sock.close()


class ScriptedServer:
    """Plays the server's side of the wire against a real client: listens,
    accepts one connection, records the actions, sends whatever states the test
    asks for."""

    def __init__(self, port):
        self.actions = LineLog()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", port))
        self._listener.listen(1)
        self.sock = None

    def accept(self, timeout=15.0):
        self._listener.settimeout(timeout)
        try:
            self.sock, _ = self._listener.accept()
        except socket.timeout:
            raise Timeout("no client connected within %.1f s" % timeout)
        self.sock.settimeout(None)
        self.accepted_at = time.monotonic()
        threading.Thread(target=_pump, args=(self.sock, self.actions), daemon=True).start()

    def send_state(self, text):
        """Sends text as it is: a whole state, part of one, or several."""
        self.sock.sendall(text.encode())

    def close(self):
        for s in (self.sock, self._listener):
            if s is not None:
                _shut(s)
                s.close()


class Relay:
    """Sits between a real client and a real server on loopback, forwarding the
    bytes untouched and recording every line with its arrival time."""

    def __init__(self, server_port):
        self.server_port = server_port
        self.states = LineLog()   # server to client
        self.actions = LineLog()  # client to server
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self.port = self._listener.getsockname()[1]
        self._socks = []
        self.error = None
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        try:
            client, _ = self._listener.accept()
            self._socks.append(client)
            server = socket.create_connection(("127.0.0.1", self.server_port), timeout=10)
            server.settimeout(None)
            self._socks.append(server)
        except OSError as e:
            self.error = e
            self.states.close()
            self.actions.close()
            return
        threading.Thread(target=_pump, args=(server, self.states, None, client), daemon=True).start()
        _pump(client, self.actions, None, server)

    def close(self):
        for s in [self._listener] + self._socks:
            _shut(s)
            s.close()


def intervals(lines):
    times = [t for t, _ in lines]
    return [b - a for a, b in zip(times, times[1:])]


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    index = min(len(ordered) - 1, max(0, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]


# --- the bench ---------------------------------------------------------------


class Bench:
    """Owns everything one test starts and stops it all, newest first."""

    def __init__(self, name):
        self.name = name
        self.log_dir = os.path.join(build_dir(), "e2e-logs", name)
        shutil.rmtree(self.log_dir, ignore_errors=True)
        os.makedirs(self.log_dir)
        self._cleanups = []

    def _own(self, thing, stop):
        self._cleanups.append(stop)
        return thing

    def display(self, autorepeat=True):
        index = sum(1 for f in os.listdir(self.log_dir) if f.startswith("xvfb"))
        d = Display(os.path.join(self.log_dir, "xvfb%d.log" % index), autorepeat=autorepeat)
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

    def scripted_server(self, port):
        s = ScriptedServer(port)
        return self._own(s, s.close)

    def relay(self, server_port):
        r = Relay(server_port)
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


# --- ready-made set-ups ------------------------------------------------------


class Side:
    """One program on its own display, with its window."""

    def __init__(self, bench, program, display, window, run_dir):
        self.bench, self.program, self.display = bench, program, display
        self.window, self.run_dir = window, run_dir

    def capture(self):
        return self.display.capture(self.window)

    def focus(self):
        self.display.focus(self.window)

    def wait_for_picture(self, predicate, timeout, what):
        """Polls captures until predicate accepts one; returns that picture.
        On time-out the last capture is kept beside the logs."""
        last = []

        def good():
            try:
                picture = self.capture()
            except RuntimeError:
                return None  # a window being resized or closed: look again
            last[:] = [picture]
            return picture if predicate(picture) else None
        try:
            return wait_until(good, timeout, what, interval=0.1)
        except Timeout as e:
            if last:
                path = self.bench.save(last[0], "timeout-%s.png" % self.program.name)
                raise Timeout("%s; last picture: %s" % (e, path)) from None
            raise


def _side(bench, binary, title, port, display=None, **run_options):
    programs = programs_for(binary)
    display = display or bench.display()
    run_options.setdefault("assets_dir", programs.directory)
    run_dir = bench.run_dir(port, **run_options)
    program = bench.start(binary, run_dir, display, programs)
    window = display.find_window(title)
    return Side(bench, program, display, window, run_dir)


def server_side(bench, port, display=None, **run_options):
    """The real server, its window up; it may still be drawing its waiting screen.
    On a display of its own unless one is given."""
    return _side(bench, SERVER_BINARY, SERVER_TITLE, port, display, **run_options)


def client_side(bench, port, display=None, **run_options):
    return _side(bench, CLIENT_BINARY, CLIENT_TITLE, port, display, **run_options)


def wait_listening(program, port, timeout=15.0):
    def ready():
        if not program.running():
            raise AssertionError("%s ended before listening on port %d" % (program.name, port))
        return is_listening(port)
    wait_until(ready, timeout, "port %d to listen" % port)


def real_pair(bench, relay=True):
    """A real server and a real client, each on its own display, connected
    through a recording relay when asked. Returns (server, client, relay)."""
    port = free_port()
    server = server_side(bench, port)
    wait_listening(server.program, port)
    between = bench.relay(port) if relay else None
    client = client_side(bench, between.port if relay else port)
    return server, client, between


class KestrovaTestCase(unittest.TestCase):
    """Gives each test a Bench that is closed however the test ends."""

    def setUp(self):
        for binary in (SERVER_BINARY, CLIENT_BINARY):
            reason = programs_for(binary).unavailable()
            if reason:
                print(reason)
                self.skipTest(reason)
        self.bench = Bench(self.id())
        self.addCleanup(self.bench.close)

    def assertTookBetween(self, seconds, low, high, what):
        self.assertTrue(low <= seconds <= high,
                        "%s took %.1f s, expected between %.1f and %.1f s" % (what, seconds, low, high))


# Both score texts start at their own origin; the same text at the same scale
# gives the same pixels there, which is how a test reads them without OCR.
CLIENT_SCORE_ORIGIN = (16, 16)
SERVER_SCORE_ORIGIN = (724, 16)
SCORE_TEXT_SIZE = (66, 24)


def score_pixels(picture, origin):
    x, y = origin
    w, h = SCORE_TEXT_SIZE
    return picture.region((x, y, x + w, y + h))


def pads_at(picture, client_pad, server_pad):
    """Both paddles where given, the ball anywhere: a picture taken mid-rally."""
    cells = [(c, CYAN) for c in paddle_cells(*client_pad)] + [(c, GREEN) for c in paddle_cells(*server_pad)]
    return (all(picture.is_cell(*cell, colour) for cell, colour in cells)
            and picture.count_colour(CYAN) == 12 * 36 and picture.count_colour(GREEN) == 12 * 36
            and picture.count_colour(YELLOW) in (0, 36))


def steer_to_the_ends(server, client, timeout=30):
    """Holds Up on the server and Down on the client until each paddle shows at
    its end in both windows: the server's picture shows the client's move (the
    actions cross), the client's the server's (the states cross). The keys stay down."""
    server.focus()
    server.display.key_down("Up")
    client.focus()
    client.display.key_down("Down")
    steered = lambda p: pads_at(p, (2, 62), (97, 1))
    server.wait_for_picture(steered, timeout, "the steered paddles on the server")
    client.wait_for_picture(steered, timeout, "the steered paddles on the client")


# The notices, told apart by the shape of their lines: rows of text separated
# by empty lines, and the indent of each line.
def notice_shape(picture):
    return [(left, top) for left, top, _, _ in picture.text_lines(MESSAGE_BOX)]


def shows_disconnection_notice(picture):
    """Two lines of text, an empty line between them and the second indented:
    "O CLIENTE desconectou-se." or "Nao ha SERVIDOR conectado." over
    "     O jogo sera encerrado..."."""
    shape = notice_shape(picture)
    return (len(shape) == 2 and shape[1][0] > shape[0][0] + 20
            and shape[1][1] - shape[0][1] > 40)


def shows_connecting_notice(picture):
    """Four lines, the third empty; the second and fourth indented further
    than the first."""
    shape = notice_shape(picture)
    return (len(shape) == 3 and shape[1][0] == shape[2][0] and shape[1][0] > shape[0][0] + 20
            and shape[2][1] - shape[1][1] > shape[1][1] - shape[0][1] + 10)


def shows_waiting_notice(picture):
    shape = notice_shape(picture)
    return len(shape) == 1
