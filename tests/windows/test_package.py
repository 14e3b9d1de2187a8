"""What the Windows zip holds: the two console programs, OpenAL, the game's own
assets, the port, the players' text and the licence notices, and nothing else."""

import os
import struct
import subprocess
import unittest
import zipfile

import kestrova_e2e as k

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = ("kestrova-servidor.exe", "kestrova-cliente.exe")
EXPECTED = {
    "kestrova-servidor.exe", "kestrova-cliente.exe", "openal32.dll", "y2k.ttf", "hit.wav",
    "PORTA.txt", "README.txt",
    "licenses/README.txt", "licenses/SFML.txt", "licenses/OpenAL-Soft.txt", "licenses/LGPL-2.txt",
    "licenses/FreeType.txt", "licenses/ogg-vorbis.txt", "licenses/FLAC.txt", "licenses/y2k.ttf.txt", "licenses/mingw-w64.txt",
}
# What any Windows since 7 has, plus the OpenAL beside the programs.
ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll", "winmm.dll",
                "ws2_32.dll", "opengl32.dll", "openal32.dll"}
# Which notice names each bundled piece.
NOTICES = (
    ("licenses/SFML.txt", "Laurent Gomila"),
    ("licenses/OpenAL-Soft.txt", "GNU Library General Public License"),
    ("licenses/LGPL-2.txt", "GNU LIBRARY GENERAL PUBLIC LICENSE"),
    ("licenses/FreeType.txt", "The FreeType Project"),
    ("licenses/ogg-vorbis.txt", "Xiph.org Foundation"),
    ("licenses/FLAC.txt", "Josh Coalson"),
    ("licenses/y2k.ttf.txt", "Liberation"),
    ("licenses/mingw-w64.txt", "mingw-w64 project"),
)
CONSOLE_SUBSYSTEM = 3
AMD64 = 0x8664


def files_under(folder):
    found = set()
    for parent, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    return found


def pe_header(path):
    """(machine, subsystem) from a PE file's headers."""
    with open(path, "rb") as f:
        data = f.read(4096)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        raise ValueError("%s is not a PE file" % path)
    machine = struct.unpack_from("<H", data, offset + 4)[0]
    subsystem = struct.unpack_from("<H", data, offset + 24 + 68)[0]
    return machine, subsystem


def imported_dlls(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                         check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines()
            if line.strip().startswith("DLL Name:")}


class Package(unittest.TestCase):
    def setUp(self):
        self.folder = k.Programs(k.WINDOWS).directory
        if not self.folder or not os.path.isdir(self.folder):
            reason = "%s: no unpacked folder at %r" % (k.WINDOWS_UNAVAILABLE, self.folder)
            print(reason)
            self.skipTest(reason)
        self.zip_path = os.path.join(os.path.dirname(os.path.dirname(self.folder)),
                                     "kestrova-windows-x64.zip")

    def read(self, name, mode="r"):
        # Line ends as written: the texts must keep Windows' CRLF.
        newline = "" if mode == "r" else None
        with open(os.path.join(self.folder, name), mode, newline=newline) as f:
            return f.read()

    def test_folder_holds_what_a_player_needs_and_nothing_else(self):
        self.assertEqual(EXPECTED, files_under(self.folder))
        self.assertEqual("27015\r\n", self.read("PORTA.txt"))
        for asset in k.ASSETS:
            self.assertEqual(self.read(asset, "rb"), open(os.path.join(ROOT, "assets", asset), "rb").read(), asset)

    def test_zip_is_the_folder(self):
        with zipfile.ZipFile(self.zip_path) as z:
            names = {n for n in z.namelist() if not n.endswith("/")}
            self.assertEqual({"kestrova-windows-x64/" + n for n in EXPECTED}, names)
            for name in EXPECTED:
                self.assertEqual(self.read(name, "rb"), z.read("kestrova-windows-x64/" + name), name)

    def test_programs_are_64_bit_console_programs_needing_only_openal(self):
        for program in PROGRAMS:
            path = os.path.join(self.folder, program)
            # A console program: its diagnostic lines stay visible.
            self.assertEqual((AMD64, CONSOLE_SUBSYSTEM), pe_header(path), program)
            dlls = imported_dlls(path)
            self.assertLessEqual(dlls, ALLOWED_DLLS, program)
            self.assertIn("openal32.dll", dlls, program)

    def test_texts_tell_players_what_to_start_and_carry_every_notice(self):
        readme = self.read("README.txt")
        for needed in ("kestrova-servidor.exe", "kestrova-cliente.exe", "Start the server first", "Firewall",
                       "PORTA.txt", "IP-SERVIDOR.txt", "27015", "licenses"):
            self.assertIn(needed, readme)
        for name, text in NOTICES:
            self.assertIn(text, self.read(name), name)
        for name in EXPECTED:
            if name.endswith(".txt"):
                body = self.read(name, "rb")
                self.assertEqual(body.count(b"\n"), body.count(b"\r\n"), "%s has Windows line ends" % name)


if __name__ == "__main__":
    unittest.main()
