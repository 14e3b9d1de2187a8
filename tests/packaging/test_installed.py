"""The installed package as a player meets it: a software centre finds the
game with the menu entries' icon; both menu entries start their launchers,
each on its own Xvfb display, with a fresh HOME; the two programs play
against each other, Escape ends both with status 0, and the settings are
left in the player's run folder. A kestrova:// link opened as a chat program
opens it (xdg-open) starts the client, which joins the game it names.

Needs the kestrova package installed; tools/check-package.sh installs it,
runs this and removes it again. KESTROVA_BUILD_DIR names where logs go.
"""

import configparser
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

import kestrova_e2e as k

GAME_PORT = 27015
ASSETS_DIR = "/usr/share/kestrova"
COMPONENT = "io.github.kestrova.kestrova"


def installed_files():
    result = subprocess.run(["dpkg", "-L", "kestrova"], capture_output=True, text=True)
    if result.returncode != 0:
        raise unittest.SkipTest("the kestrova package is not installed")
    return [line for line in result.stdout.splitlines() if line.startswith("/")]


def player_path():
    """The PATH a player's login gets on Debian (root's lacks the games folder)."""
    try:
        with open("/etc/login.defs") as f:
            for line in f:
                fields = line.split()
                if len(fields) == 2 and fields[0] == "ENV_PATH":
                    return fields[1].partition("PATH=")[2]
    except OSError:
        pass
    return "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def menu_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser["Desktop Entry"]


def command_of(entry):
    """The program a menu entry starts, without the arguments it hands over."""
    return entry["Exec"].split()[0]


def port_is_free(port):
    if k.is_listening(port):
        return False
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("0.0.0.0", port))
        except OSError:
            return False
    return True


class InstalledGame(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        self.files = installed_files()
        self.home = tempfile.mkdtemp(prefix="kestrova-player-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.folder = os.path.join(self.home, ".local", "share", "kestrova")
        self.entries = {}
        for path in self.files:
            if path.endswith(".desktop"):
                entry = menu_entry(path)
                self.entries[os.path.basename(command_of(entry))] = entry

    def test_menu_entries(self):
        self.assertEqual({"kestrova-servidor", "kestrova-cliente"}, set(self.entries))
        icons = [p for p in self.files if "/icons/hicolor/" in p and os.path.basename(p).startswith("kestrova.")]
        self.assertTrue(icons, "an icon in the hicolor theme")
        for command, entry in self.entries.items():
            with self.subTest(entry=command):
                self.assertIn("Game", entry["Categories"].split(";"))
                self.assertEqual("false", entry["Terminal"])
                self.assertTrue(all(os.path.basename(p).split(".")[0] == entry["Icon"] for p in icons))
                # The menu's command is the one a player types.
                self.assertEqual(command_of(entry), shutil.which(command, path=player_path()))
        # The client opens the game's links, handed over whole.
        client = self.entries["kestrova-cliente"]
        self.assertEqual(["x-scheme-handler/kestrova"], [m for m in client["MimeType"].split(";") if m])
        self.assertEqual("%u", client["Exec"].split()[-1])

    def test_server_hosts_over_the_internet_from_the_menu(self):
        entry = self.entries["kestrova-servidor"]
        self.assertEqual(["internet"], [a for a in entry.get("Actions", "").split(";") if a])
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read([p for p in self.files if p.endswith("kestrova-servidor.desktop")])
        action = parser["Desktop Action internet"]
        self.assertEqual("Host over the internet", action["Name"])
        self.assertEqual(entry["Exec"] + " --internet", action["Exec"])

    def test_software_centre_entry(self):
        self.assertIn("/usr/share/metainfo/%s.metainfo.xml" % COMPONENT, self.files)
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (bash tools/install-deps.sh package)")
        # Read as a software centre reads what is installed: the icon comes
        # from the menu entries the component names as its launchables.
        env = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="")
        cache = tempfile.mkdtemp(prefix="kestrova-appstream-")
        self.addCleanup(shutil.rmtree, cache, True)
        found = subprocess.run(["appstreamcli", "get", "--cachepath", cache, COMPONENT], capture_output=True,
                               text=True, env=env)
        self.assertEqual(0, found.returncode, found.stdout + found.stderr)
        fields = dict(line.split(": ", 1) for line in found.stdout.splitlines() if ": " in line)
        self.assertEqual("Kestrova", fields.get("Name"), found.stdout)
        self.assertEqual({entry["Icon"] for entry in self.entries.values()}, {fields.get("Icon")}, found.stdout)

    def side(self, command):
        """The menu entry's launcher started as the menu starts it, with what a
        player's session gives; the launcher becomes the game."""
        env = {"HOME": self.home, "PATH": player_path()}
        for name in ("LANG", "LC_ALL"):
            if name in os.environ:
                env[name] = os.environ[name]
        installed = k.Programs(k.LINUX, os.path.dirname(command_of(self.entries[command])))
        return k.side(self.bench, command, None, programs=installed, env=env)

    def test_a_game_between_the_installed_programs(self):
        # The game's own port when it is free, else a free one in the player's
        # settings before the first start: the launchers must keep it.
        port = GAME_PORT
        if not port_is_free(port):
            port = k.free_port()
            os.makedirs(self.folder)
            with open(os.path.join(self.folder, "PORTA.txt"), "w") as f:
                f.write("%d\n" % port)

        server = self.side("kestrova-servidor")
        k.wait_listening(server.program, port)
        client = self.side("kestrova-cliente")

        # Each paddle steered to its end: the state crosses both ways.
        k.steer_to_the_ends(server, client)
        client.display.key_up("Down")
        server.display.key_up("Up")

        client.display.press("Escape")
        self.assertEqual(0, client.program.wait(10))
        server.focus()
        server.display.press("Escape")
        # Escape, or the client's leaving: the notice then 5 s.
        self.assertEqual(0, server.program.wait(15))

        for program in (server.program, client.program):
            self.assertIn("run folder %s" % self.folder, program.stdout())
        with open(os.path.join(self.folder, "PORTA.txt")) as f:
            self.assertEqual("%d\n" % port, f.read())
        with open(os.path.join(self.folder, "IP-SERVIDOR.txt")) as f:
            self.assertEqual("localhost\n", f.read())
        for asset in k.ASSETS:
            self.assertEqual(os.path.join(ASSETS_DIR, asset), os.readlink(os.path.join(self.folder, asset)))

    def test_a_link_starts_the_client(self):
        if not shutil.which("xdg-open"):
            self.skipTest("xdg-open is not installed (bash tools/install-deps.sh package)")
        port = k.free_port()
        peer = self.bench.scripted_server(port)
        display = self.bench.display()
        env = dict(display.env, HOME=self.home, PATH=player_path())
        for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "BROWSER"):
            env.pop(name, None)
        opener = subprocess.Popen(["xdg-open", "kestrova://127.0.0.1:%d" % port], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(lambda: opener.poll() is None and opener.kill())
        try:
            peer.accept(timeout=20)
        except k.Timeout:
            opener.kill()
            self.fail("no client joined; xdg-open said: %s" % opener.communicate()[0])
        peer.actions.wait_for(3, 10)
        window = display.find_window(k.CLIENT_TITLE)
        display.focus(window)
        display.press("Escape")
        out, _ = opener.communicate(timeout=15)
        self.assertEqual(0, opener.returncode, out)
        self.assertIn("run folder %s" % self.folder, out)


if __name__ == "__main__":
    unittest.main()
