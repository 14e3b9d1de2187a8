"""The Windows installer under wine, on a desktop made for this test alone, as
on a computer where Kestrova never was: the silent install (/S) for the player
alone puts the game in the player's programs, with the Start menu entries and
kestrova:// registered for the player; the command registered for a link,
with the link in place of %1 and started elsewhere, as a browser starts it,
runs the installed client, which joins a Linux server and draws with its font;
and the silent uninstall, as the list of installed programs runs it, leaves
no file and no key of the game's behind.

wine 8.0 does not look up HKCU\\Software\\Classes when it opens a link (real
Windows merges it into HKEY_CLASSES_ROOT), so the test runs the registered
command itself instead of asking wine to open the link."""

import os
import re
import struct
import subprocess
import unittest

import kestrova_e2e as k

SETUP = "kestrova-windows-x64-setup.exe"
SCHEME = r"HKCU\Software\Classes\kestrova"
UNINSTALL = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova"
LAUNCHER = "kestrova-link"
# The zip's folder, the link's starter and the uninstaller.
INSTALLED = {
    "kestrova-servidor.exe", "kestrova-cliente.exe", "kestrova-link.exe", "uninstall.exe", "openal32.dll",
    "y2k.ttf", "hit.wav", "PORTA.txt", "README.txt", "Hospedar pela internet.cmd",
    "licenses/README.txt", "licenses/Kestrova.txt", "licenses/SFML.txt", "licenses/OpenAL-Soft.txt",
    "licenses/OpenAL-Soft-COPYING.txt", "licenses/FreeType.txt", "licenses/ogg-vorbis.txt", "licenses/FLAC.txt",
    "licenses/y2k.ttf.txt", "licenses/mingw-w64.txt", "licenses/miniupnpc.txt",
}
# Start menu entry: (program, arguments).
ENTRIES = {
    "Kestrova - Cliente.lnk": ("kestrova-cliente.exe", None),
    "Kestrova - Servidor.lnk": ("kestrova-servidor.exe", None),
    "Hospedar pela internet.lnk": ("kestrova-servidor.exe", "--internet"),
}
MISSING_FILE = "Nao foi possivel"
WINE_LIMIT = 120


def read_shortcut(path):
    """A .lnk file's target, working folder and arguments, None for none (MS-SHLLINK)."""
    with open(path, "rb") as f:
        data = f.read()
    (flags,) = struct.unpack_from("<I", data, 0x14)
    pos = 0x4C
    if flags & 0x01:  # the target's ID list
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x02:  # LinkInfo, with the target's local path
        size, _, _, _, base = struct.unpack_from("<IIIII", data, pos)
        target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
        pos += size
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            (count,) = struct.unpack_from("<H", data, pos)
            width = 2 if flags & 0x80 else 1
            raw = data[pos + 2:pos + 2 + count * width]
            # A writer that counts the terminating NUL (wine's does) reads the same.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return target, strings.get("folder"), strings.get("arguments") or None


class Installer(k.KestrovaTestCase):
    def setUp(self):
        super().setUp()
        folder = k.Programs(k.WINDOWS).directory
        self.setup = os.path.join(os.path.dirname(os.path.dirname(folder)), SETUP)
        if not os.path.isfile(self.setup):
            reason = "%s: no %s (tools/build-windows-installer.sh makes it, with makensis: " \
                     "bash tools/install-deps.sh windows)" % (k.WINDOWS_UNAVAILABLE, self.setup)
            print(reason)
            self.skipTest(reason)
        self.desktop = self.bench.wine_desktop(fresh=True)
        # No menu entries or link handlers of this test's own on the Linux desktop.
        self.desktop.env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe="
        self.drive = os.path.join(self.desktop.path, "drive_c")

    def wine(self, *argv, check=True, display=None):
        env = dict(os.environ, **self.desktop.env)
        env.pop("DISPLAY", None)
        result = subprocess.run(["wine", *argv], env=env, cwd=self.bench.log_dir, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, errors="replace", timeout=WINE_LIMIT)
        if check:
            self.assertEqual(0, result.returncode, "wine %s: %s" % (" ".join(argv), result.stderr[-2000:]))
        return result

    def settle(self):
        """Waits until every Windows process on the desktop has ended: the
        uninstaller runs as a copy of itself, and the registry is written out."""
        subprocess.run(["wineserver", "--wait"], env=dict(os.environ, **self.desktop.env), timeout=WINE_LIMIT)

    def values(self, key):
        """The key's values, name to data, as Windows' reg reads them; None without the key."""
        result = self.wine("reg", "query", key, check=False)
        if result.returncode != 0:
            return None
        found = {}
        for line in result.stdout.splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
            if m:
                found[m.group(1)] = m.group(3).rstrip("\r")
        return found

    def programs_listed(self):
        """The names wine's Add/Remove Programs lists (its lines are KEY|||NAME)."""
        listed = self.wine("uninstaller", "--list").stdout
        return [line.split("|||", 1)[-1].strip() for line in listed.splitlines() if line.strip()]

    def unix(self, windows_path):
        env = dict(os.environ, **self.desktop.env)
        return subprocess.run(["winepath", "-u", windows_path], env=env, capture_output=True, text=True,
                              check=True, timeout=WINE_LIMIT).stdout.strip()

    def registry_text(self):
        text = ""
        for hive in ("user.reg", "system.reg"):
            with open(os.path.join(self.desktop.path, hive), errors="replace") as f:
                text += f.read()
        return text

    def test_install_join_by_link_uninstall(self):
        before = k.files_under(self.drive)
        self.wine(self.setup, "/S")
        self.settle()

        # Listed among the player's programs, in the player's own folder.
        listed = self.values(UNINSTALL)
        self.assertIsNotNone(listed, "no %s" % UNINSTALL)
        folder = listed["InstallLocation"]
        self.assertRegex(folder, r"^C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Kestrova$")
        self.assertEqual(("Kestrova", "Kestrova developers"), (listed["DisplayName"], listed["Publisher"]))
        self.assertEqual('"%s\\uninstall.exe" /S' % folder, listed["QuietUninstallString"])
        self.assertEqual('"%s\\uninstall.exe"' % folder, listed["UninstallString"])
        self.assertIn("Kestrova", self.programs_listed(), "wine's list of installed programs")
        installed = self.unix(folder)
        self.assertEqual(INSTALLED, k.files_under(installed))
        with open(os.path.join(k.Programs(k.WINDOWS).directory, k.CLIENT_BINARY + ".exe"), "rb") as shipped, \
                open(os.path.join(installed, k.CLIENT_BINARY + ".exe"), "rb") as put:
            self.assertEqual(shipped.read(), put.read(), "the zip's client")

        # Each entry starts its program in the game's folder, where it finds its files.
        menu = self.unix(r"C:\users\%s\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Kestrova"
                         % folder.split("\\")[2])
        self.assertEqual(set(ENTRIES), set(os.listdir(menu)))
        for entry, (program, arguments) in ENTRIES.items():
            with self.subTest(entry=entry):
                self.assertEqual(("%s\\%s" % (folder, program), folder, arguments),
                                 read_shortcut(os.path.join(menu, entry)))

        scheme = self.values(SCHEME)
        self.assertEqual({"(Default)": "URL:Kestrova", "URL Protocol": ""}, scheme)
        command = self.values(SCHEME + r"\shell\open\command")["(Default)"]
        self.assertEqual('"%s\\%s.exe" "%%1"' % (folder, LAUNCHER), command)

        # The registered command, the link in place of %1, started in / as a
        # browser starts it elsewhere: the installed client joins the Linux server.
        server = k.listening_server(self.bench)
        link = "kestrova://127.0.0.1:%d" % server.run_dir.port
        program, argument = re.fullmatch(r'"([^"]+)" (.*)', command.replace("%1", link)).groups()
        self.assertEqual('"%s"' % link, argument)
        starter = k.Programs(k.WINDOWS, os.path.dirname(self.unix(program)))
        display = self.bench.display()
        launched = self.bench.start(LAUNCHER, None, display, programs=starter, desktop=self.desktop,
                                    args=[link])
        client = k.Side(self.bench, launched, display, display.find_window(k.CLIENT_TITLE), None)
        server.wait_for_picture(k.paddles_at_start, 30, "the game under way on the Linux server")
        picture = client.wait_for_picture(k.paddles_at_start, 30, "the game under way on the installed client")
        (x, y), (w, h) = k.CLIENT_SCORE_ORIGIN, k.SCORE_TEXT_SIZE
        self.assertGreater(picture.count_white((x, y, x + w, y + h)), 0,
                           "the client's score, drawn with the font from the game's folder")
        self.assertNotIn(MISSING_FILE, launched.stdout())
        self.assertTrue(launched.running())
        launched.stop()
        server.program.stop()
        subprocess.run(["wineserver", "--kill"], env=dict(os.environ, **self.desktop.env), timeout=WINE_LIMIT)
        self.settle()

        # The address file a player writes into the game's folder goes too.
        with open(os.path.join(installed, "IP-SERVIDOR.txt"), "w") as f:
            f.write("192.168.0.10\r\n")
        # As the list of installed programs runs it.
        uninstaller, flag = re.fullmatch(r'"([^"]+)" (/S)', listed["QuietUninstallString"]).groups()
        self.wine(uninstaller, flag)
        self.settle()
        self.assertIsNone(self.values(SCHEME), "the scheme's key is left")
        self.assertIsNone(self.values(UNINSTALL), "the uninstall entry is left")
        self.assertNotIn("Kestrova", self.programs_listed())
        self.assertFalse(os.path.exists(installed), "the game's folder is left")
        self.assertFalse(os.path.exists(menu), "the Start menu folder is left")
        self.assertNotRegex(self.registry_text().lower(), "kestrova")
        # The uninstaller runs as its own copy in %TEMP%, which Windows deletes
        # at the next start, as the copy asks.
        left = k.files_under(self.drive) - before
        print("left after the uninstall, before the next start: %s" % (sorted(left) or "nothing"))
        self.assertEqual(set(), {f for f in left if not re.match(r"^users/[^/]+/Temp/~nsu\w*\.tmp/Un\.exe$", f)})
        self.wine("wineboot", "--restart")
        self.settle()
        self.assertEqual(before, k.files_under(self.drive), "files left after the next start")


if __name__ == "__main__":
    unittest.main()
