"""Xvfb displays, one per program, driven with xdotool and read with window
captures; with a window manager (openbox) when a test needs a player's desktop."""

import os
import select
import subprocess
import time

from .desktop_probe import DesktopProbe
from .pictures import Picture
from .processes import spawn, stop_process
from .waiting import wait_until

__all__ = ["Display", "SCREEN", "WIDE_SCREEN"]


SCREEN = "1600x1200x24"
# A 16:9 screen: the 4:3 field maximized or in fullscreen there needs bars.
WIDE_SCREEN = "1920x1080x24"

# How long a program may take to show its window: well under a second on an
# idle machine, many seconds on a loaded one, where each program's start also
# compiles its renderer's shaders (llvmpipe). A program that ends first is
# seen at once.
WINDOW_LIMIT = 60.0
# How long Xvfb, and openbox on it, may take to start: under a second idle.
START_LIMIT = 60.0

# openbox as Debian ships it, whatever the user running the tests has made of
# their own copy: none of the game's keys is bound there.
OPENBOX_CONFIG = "/etc/xdg/openbox/rc.xml"


class Display:
    """An Xvfb server of its own, so keys held for one program never reach another.

    Without autorepeat a held key sends its press once and nothing more, as
    when the player's desktop has repeat turned off: a press the window missed
    is then not made good by the next repeat.

    With window_manager, openbox manages the display's windows, as on a
    player's desktop: it decorates, places and focuses them, closes them with
    WM_DELETE_WINDOW, and pings them (_NET_WM_PING) to tell a live window from
    a frozen one. SFML offers to answer pings only to a window manager it finds
    when the window opens, so openbox is up before any program starts."""

    def __init__(self, log_path, timeout=START_LIMIT, autorepeat=True, screen=SCREEN, window_manager=False,
                 framebuffer_dir=None):
        read_end, write_end = os.pipe()
        self._log = open(log_path, "wb")
        self.screen = tuple(int(n) for n in screen.split("x")[:2])
        try:
            self._proc = spawn(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                 "-nolisten", "tcp", "-noreset"] + ([] if autorepeat else ["-r"])
                + ([] if framebuffer_dir is None else ["-fbdir", framebuffer_dir, "-br"]),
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
        self._window_manager = None
        self._probe = None
        self.framebuffer_dir = framebuffer_dir
        if window_manager:
            self._start_window_manager(timeout)

    def _start_window_manager(self, timeout):
        argv = ["openbox", "--sm-disable"]
        if os.path.isfile(OPENBOX_CONFIG):
            argv += ["--config-file", OPENBOX_CONFIG]
        self._window_manager = spawn(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=subprocess.STDOUT)

        def managing():
            if self._window_manager.poll() is not None:
                raise RuntimeError("openbox ended on %s; see %s" % (self.name, self._log.name))
            # The window manager names its check window on the root once it
            # manages the screen: that is what SFML looks for.
            out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            return "window id #" in out

        wait_until(managing, timeout, "openbox to manage %s" % self.name)

    @property
    def managed(self):
        """Whether a window manager runs on this display."""
        return self._window_manager is not None

    def _read_number(self, fd, timeout):
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self._proc.poll() is not None:
                stop_process(self._proc)
                raise RuntimeError("Xvfb did not start")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    stop_process(self._proc)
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

    def find_window(self, title, timeout=WINDOW_LIMIT, program=None):
        """The id of the visible window with exactly this title; with the
        program that opens it, a program that ends first fails the wait at once."""
        pattern = "^%s$" % title

        def found():
            out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False).split()
            if out:
                return out[0]
            if program is not None and not program.running():
                raise AssertionError("%s ended (status %s) before its window %r showed on %s; see %s" % (
                    program.name, program.proc.poll(), title, self.name, program.stderr_path))
            return None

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

    def window_icons(self, window):
        """The icons the window gives the window manager (_NET_WM_ICON), as
        (width, height, RGBA bytes top row first); none when it gives none."""
        out = self.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        _, equals, values = out.partition("=")
        if not equals:
            return []
        numbers = [int(v) for v in values.replace(",", " ").split()]
        icons = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            argb = numbers[2:2 + width * height]
            if len(argb) != width * height:
                raise ValueError("_NET_WM_ICON of window %s is cut short" % window)
            rgba = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)) for p in argb)
            icons.append((width, height, rgba))
            numbers = numbers[2 + width * height:]
        return icons

    def has_icon_pixmap(self, window):
        """Whether the window's WM_HINTS name an icon pixmap: the older way of
        giving an icon, which SFML 3 takes alone where no window manager
        speaks EWMH, as on a bare Xvfb display."""
        out = self.run("xprop", "-id", window, "WM_HINTS")
        return "bitmap id # to use for icon" in out

    def focus(self, window, timeout=10.0):
        # Under a window manager the focus is asked of it, as a click asks;
        # without one it is set on the window directly.
        how = "windowactivate" if self.managed else "windowfocus"

        def focused():
            self.xdotool(how, window, check=False)
            return self.xdotool("getwindowfocus", check=False).strip() == window

        wait_until(focused, timeout, "focus on window %s" % window, interval=0.1)

    # Keys go through XTEST to the focused window, like a real keyboard.
    # xdotool takes X keysym names and quietly does something else with a
    # wrong one ("Space" is not "space"), so only the game's keys are let by.
    GAME_KEYS = ("Up", "Down", "space", "Escape", "F11", "alt+Return")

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

    def tap(self, key, hold=0.012):
        """A quick tap: key down, `hold` seconds, key up, in one xdotool run so
        that the hold is as short as asked, far shorter than a frame."""
        if key not in self.GAME_KEYS:
            raise ValueError("%r is not one of the game's keys %s" % (key, self.GAME_KEYS))
        self.xdotool("keydown", key, "sleep", "%.3f" % hold, "keyup", key)

    def window_box(self, window):
        out = self.run("xwininfo", "-id", window)
        info = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        return x, y, x + int(info["Width"]), y + int(info["Height"])

    def focus_desktop(self):
        """Takes the focus from every game window: gives it to the root window
        or, where a window manager keeps the root from having it, to a window
        of another program (one of our probe's)."""
        if self.managed:
            self.focus(self.probe().elsewhere())
            return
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

    # What the window manager does for a player: close a window as its title
    # bar's button does, maximize it and give it back its size. wmctrl takes
    # the window's id in decimal as xdotool gives it.
    def close_window(self, title):
        self.run("wmctrl", "-F", "-c", title)

    def maximize(self, window, maximized=True):
        self.run("wmctrl", "-i", "-r", window, "-b",
                 ("add" if maximized else "remove") + ",maximized_vert,maximized_horz")

    def visible_title(self, window):
        """The title the window manager shows for the window: its own, with
        what the manager adds, such as "[Not Responding]" for a frozen one."""
        out = self.run("xprop", "-id", window, "_NET_WM_VISIBLE_NAME", "_NET_WM_NAME", check=False)
        for line in out.splitlines():
            name, equals, value = line.partition(" = ")
            if equals:
                return value.strip().strip('"')
        return ""

    def probe(self):
        """Our own X client on this display (kestrova-desktop-probe): pings
        windows and covers them."""
        if self._probe is None:
            self._probe = DesktopProbe(self.env)
        return self._probe

    def ping(self, window, timeout=1.0):
        """Seconds the window took to answer a _NET_WM_PING; None unanswered."""
        return self.probe().ping(window, timeout)

    def stop(self):
        if self._probe is not None:
            self._probe.close()
        if self._window_manager is not None:
            stop_process(self._window_manager)
        stop_process(self._proc)
        self._log.close()
