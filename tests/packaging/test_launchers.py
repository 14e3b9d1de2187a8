"""The launchers run against stand-in programs that report where and how they
were started, so every launcher behaviour is checked without a display."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

STAND_IN = os.environ.get("KESTROVA_LAUNCHER_STAND_IN", "")
PROGRAMS = ("kestrova-servidor", "kestrova-cliente")
ASSETS = ("y2k.ttf", "hit.wav")

# Reports its process id, working directory and what it finds there, then
# ends with the status the test asks for.
STAND_IN_PROGRAM = """#!/bin/sh
echo "pid $$"
echo "cwd $(pwd -P)"
echo "args $#:$*"
for f in PORTA.txt IP-SERVIDOR.txt; do
  [ -e "$f" ] && echo "$f $(cat "$f")"
done
exit "${STAND_IN_STATUS:-0}"
"""


def launcher(program):
    return os.path.join(STAND_IN, "bin", program)


def report(stdout):
    """The stand-in's lines as a dict; the launcher's own line under 'launcher'."""
    found = {}
    for line in stdout.splitlines():
        key, _, value = line.partition(" ")
        if key.startswith("kestrova-"):
            found["launcher"] = line
        else:
            found[key] = value
    return found


def setUpModule():
    if not STAND_IN:
        raise unittest.SkipTest("KESTROVA_LAUNCHER_STAND_IN must name the stand-in folder")
    os.makedirs(os.path.join(STAND_IN, "programs"), exist_ok=True)
    os.makedirs(os.path.join(STAND_IN, "assets"), exist_ok=True)
    for program in PROGRAMS:
        path = os.path.join(STAND_IN, "programs", program)
        with open(path, "w") as f:
            f.write(STAND_IN_PROGRAM)
        os.chmod(path, 0o755)
    for asset in ASSETS:
        with open(os.path.join(STAND_IN, "assets", asset), "w") as f:
            f.write("installed %s\n" % asset)


class Launchers(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kestrova-launcher-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_DATA_HOME")}
        env["HOME"] = self.home
        env.update(extra)
        return {k: v for k, v in env.items() if v is not None}

    def run_launcher(self, program, env=None, status=0, args=()):
        env = dict(env or self.env())
        env["STAND_IN_STATUS"] = str(status)
        proc = subprocess.Popen([launcher(program)] + list(args), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        out, err = proc.communicate(timeout=30)
        return proc, out, err

    def test_first_start_makes_the_run_folder(self):
        default = os.path.join(self.home, ".local", "share", "kestrova")
        elsewhere = os.path.join(self.home, "data")
        cases = [
            # name, XDG_DATA_HOME, where the folder goes
            ("default", None, default),
            ("XDG_DATA_HOME", elsewhere, os.path.join(elsewhere, "kestrova")),
            ("relative XDG_DATA_HOME is passed over", "data", default),
        ]
        for program in PROGRAMS:
            for name, xdg, folder in cases:
                with self.subTest(program=program, case=name):
                    shutil.rmtree(self.home)
                    os.makedirs(self.home)
                    proc, out, err = self.run_launcher(program, self.env(XDG_DATA_HOME=xdg))
                    self.assertEqual(0, proc.returncode, err)
                    found = report(out)
                    self.assertEqual(os.path.realpath(folder), found["cwd"])
                    self.assertIn(folder, found["launcher"], "the launcher says where the folder is")
                    self.assertEqual(str(proc.pid), found["pid"], "the launcher becomes the program")
                    for asset in ASSETS:
                        link = os.path.join(folder, asset)
                        self.assertTrue(os.path.islink(link), link)
                        self.assertEqual(os.path.join(STAND_IN, "assets", asset), os.readlink(link))
                    with open(os.path.join(folder, "PORTA.txt")) as f:
                        self.assertEqual("27015\n", f.read())
                    self.assertEqual("27015", found["PORTA.txt"])
                    address = os.path.join(folder, "IP-SERVIDOR.txt")
                    if program == "kestrova-cliente":
                        with open(address) as f:
                            self.assertEqual("localhost\n", f.read())
                    else:
                        self.assertFalse(os.path.exists(address), "the server has no address to keep")
                    left = sorted(os.listdir(folder))
                    expected = sorted(ASSETS + ("PORTA.txt",)
                                      + (("IP-SERVIDOR.txt",) if program == "kestrova-cliente" else ()))
                    self.assertEqual(expected, left, "nothing but links and settings")

    def test_the_players_settings_stay(self):
        folder = os.path.join(self.home, ".local", "share", "kestrova")
        os.makedirs(folder)
        settings = {"PORTA.txt": "31000\n", "IP-SERVIDOR.txt": "192.168.0.7\n"}
        for name, text in settings.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        # A stale link, as an older install may leave, is pointed at the assets.
        os.symlink("/nowhere/y2k.ttf", os.path.join(folder, "y2k.ttf"))
        for program in PROGRAMS:
            with self.subTest(program=program):
                proc, out, err = self.run_launcher(program)
                self.assertEqual(0, proc.returncode, err)
                self.assertEqual("31000", report(out)["PORTA.txt"])
                for name, text in settings.items():
                    with open(os.path.join(folder, name)) as f:
                        self.assertEqual(text, f.read(), name)
                self.assertEqual(os.path.join(STAND_IN, "assets", "y2k.ttf"),
                                 os.readlink(os.path.join(folder, "y2k.ttf")))

    def test_the_programs_status_comes_back(self):
        for program in PROGRAMS:
            for status in (0, 1, 3, 77):
                with self.subTest(program=program, status=status):
                    proc, _, err = self.run_launcher(program, status=status)
                    self.assertEqual(status, proc.returncode, err)

    # A link clicked in a chat reaches the client whole, however it is
    # written; no argument stays none.
    def test_arguments_go_to_the_program(self):
        cases = [
            ("kestrova-cliente", [], "0:"),
            ("kestrova-cliente", ["kestrova://[::1]:27015"], "1:kestrova://[::1]:27015"),
            ("kestrova-cliente", ["kestrova://host:1/ a;b $HOME"], "1:kestrova://host:1/ a;b $HOME"),
            ("kestrova-servidor", ["--internet"], "1:--internet"),
        ]
        for program, args, expected in cases:
            with self.subTest(program=program, args=args):
                proc, out, err = self.run_launcher(program, args=args)
                self.assertEqual(0, proc.returncode, err)
                self.assertEqual(expected, report(out)["args"])

    def test_no_folder_no_game(self):
        blocker = os.path.join(self.home, "a-file")
        with open(blocker, "w") as f:
            f.write("not a folder\n")
        cases = [
            # name, environment, the folder the message names
            ("XDG_DATA_HOME under a file", self.env(XDG_DATA_HOME=blocker), os.path.join(blocker, "kestrova")),
            ("HOME under a file", self.env(HOME=blocker), os.path.join(blocker, ".local/share/kestrova")),
            ("neither HOME nor XDG_DATA_HOME", self.env(HOME=None), "HOME"),
        ]
        if os.geteuid() != 0:  # root writes anywhere
            locked = os.path.join(self.home, "locked")
            os.makedirs(locked)
            os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
            cases.append(("folder that cannot be written", self.env(XDG_DATA_HOME=locked),
                          os.path.join(locked, "kestrova")))
        for program in PROGRAMS:
            for name, env, named in cases:
                with self.subTest(program=program, case=name):
                    proc, out, err = self.run_launcher(program, env)
                    self.assertEqual(1, proc.returncode)
                    self.assertNotIn("pid", report(out), "the program must not start")
                    self.assertTrue(err.startswith(program + ": "), err)
                    self.assertIn(named, err)

    def test_both_programs_at_once(self):
        # Both menu entries chosen at once on a first start: both programs start
        # with their settings, and the folder ends as one launcher alone leaves it.
        for round_ in range(10):
            with self.subTest(round=round_):
                shutil.rmtree(self.home)
                os.makedirs(self.home)
                env = dict(self.env(), STAND_IN_STATUS="0")
                procs = [subprocess.Popen([launcher(p)], env=env, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, text=True) for p in PROGRAMS]
                results = [p.communicate(timeout=30) + (p.returncode,) for p in procs]
                for out, err, code in results:
                    self.assertEqual(0, code, err)
                    self.assertEqual("27015", report(out)["PORTA.txt"])
                self.assertEqual("localhost", report(results[1][0])["IP-SERVIDOR.txt"])
                folder = os.path.join(self.home, ".local", "share", "kestrova")
                self.assertEqual(sorted(ASSETS + ("PORTA.txt", "IP-SERVIDOR.txt")), sorted(os.listdir(folder)))


if __name__ == "__main__":
    unittest.main()
