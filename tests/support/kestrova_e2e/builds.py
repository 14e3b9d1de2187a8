"""Where the programs come from: Linux's build directory, or the Windows
build's folder run through wine, each program on a Windows desktop of its own."""

import fcntl
import os
import shutil
import subprocess
import time

from .constants import CLIENT_BINARY, SERVER_BINARY

__all__ = ["build_dir", "LINUX", "WINDOWS", "PROGRAM_KINDS", "WINDOWS_UNAVAILABLE", "Programs", "programs_for",
           "wine_desktops_dir", "WineDesktop", "files_under"]


def build_dir():
    path = os.environ.get("KESTROVA_BUILD_DIR")
    if not path:
        raise RuntimeError("KESTROVA_BUILD_DIR must name the build directory")
    return os.path.abspath(path)


LINUX, WINDOWS = "linux", "windows"
PROGRAM_KINDS = (LINUX, WINDOWS)
# What a Windows test prints when it cannot run here; ctest reads it as a skip.
WINDOWS_UNAVAILABLE = "Windows programs unavailable"


def files_under(folder):
    """Every file below the folder (a build's, a package's, a Windows drive's),
    as paths relative to it with "/" between their parts."""
    found = set()
    for parent, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    return found


class Programs:
    """One build of both programs: Linux's in the build directory, or Windows'
    in the folder the Windows build packs (KESTROVA_WINDOWS_DIR), run by wine.
    A directory given instead holds the same build where a player put it:
    unpacked from the zip, or installed by the package."""

    def __init__(self, kind, directory=None):
        if kind not in PROGRAM_KINDS:
            raise ValueError("programs must be one of %s, not %r" % (PROGRAM_KINDS, kind))
        self.kind = kind
        if kind == LINUX:
            self.directory, self.suffix = build_dir(), ""
        else:
            self.directory, self.suffix = os.environ.get("KESTROVA_WINDOWS_DIR"), ".exe"
        if directory is not None:
            self.directory = directory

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
                return "%s: no %s (bash tools/install-deps.sh windows)" % (WINDOWS_UNAVAILABLE, tool)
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
