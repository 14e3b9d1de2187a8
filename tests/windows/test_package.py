"""What the Windows zip holds: the two programs, each a window without a
console, with their icon and version, our own build of OpenAL Soft with its
source beside the zip, the game's own assets, the port, the players' text and
the licence notices, and nothing else."""

import os
import re
import tarfile
import unittest
import zipfile

import kestrova_e2e as k
import pe_resources as pe

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = ("kestrova-servidor.exe", "kestrova-cliente.exe")
EXPECTED = {
    "kestrova-servidor.exe", "kestrova-cliente.exe", "openal32.dll", "y2k.ttf", "hit.wav",
    "PORTA.txt", "README.txt",
    "licenses/README.txt", "licenses/Kestrova.txt", "licenses/SFML.txt", "licenses/OpenAL-Soft.txt",
    "licenses/OpenAL-Soft-COPYING.txt", "licenses/FreeType.txt", "licenses/ogg-vorbis.txt", "licenses/FLAC.txt",
    "licenses/y2k.ttf.txt", "licenses/mingw-w64.txt", "licenses/miniupnpc.txt",
    "Hospedar pela internet.cmd",
}
OPENAL_SOURCE = "openal-soft-1.23.1.tar.gz"
# What any Windows since 7 has.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll", "winmm.dll",
                "ws2_32.dll", "opengl32.dll", "ole32.dll", "shell32.dll", "iphlpapi.dll"}
# Which notice names each bundled piece.
NOTICES = (
    ("licenses/Kestrova.txt", "Copyright (c) 2026 Kestrova developers"),
    ("licenses/Kestrova.txt", "Permission is hereby granted, free of charge"),
    ("licenses/SFML.txt", "Laurent Gomila"),
    ("licenses/OpenAL-Soft.txt", "GNU Library General Public License"),
    ("licenses/OpenAL-Soft.txt", OPENAL_SOURCE),
    ("licenses/OpenAL-Soft-COPYING.txt", "GNU LIBRARY GENERAL PUBLIC LICENSE"),
    ("licenses/FreeType.txt", "The FreeType Project"),
    ("licenses/ogg-vorbis.txt", "Xiph.org Foundation"),
    ("licenses/FLAC.txt", "Josh Coalson"),
    ("licenses/y2k.ttf.txt", "Liberation"),
    ("licenses/mingw-w64.txt", "mingw-w64 project"),
    ("licenses/miniupnpc.txt", "Thomas BERNARD"),
)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(Kestrova VERSION (\d+)\.(\d+)\.(\d+)", f.read()).groups()


class Package(unittest.TestCase):
    def setUp(self):
        self.folder = k.Programs(k.WINDOWS).directory
        if not self.folder or not os.path.isdir(self.folder):
            reason = "%s: no unpacked folder at %r" % (k.WINDOWS_UNAVAILABLE, self.folder)
            print(reason)
            self.skipTest(reason)
        self.out = os.path.dirname(os.path.dirname(self.folder))
        self.zip_path = os.path.join(self.out, "kestrova-windows-x64.zip")

    def read(self, name, mode="r"):
        # Line ends as written: the texts must keep Windows' CRLF.
        newline = "" if mode == "r" else None
        with open(os.path.join(self.folder, name), mode, newline=newline) as f:
            return f.read()

    def test_folder_holds_what_a_player_needs_and_nothing_else(self):
        self.assertEqual(EXPECTED, k.files_under(self.folder))
        self.assertEqual("27015\r\n", self.read("PORTA.txt"))
        for asset in k.ASSETS:
            with open(os.path.join(ROOT, "assets", asset), "rb") as f:
                self.assertEqual(self.read(asset, "rb"), f.read(), asset)

    def test_zip_is_the_folder(self):
        with zipfile.ZipFile(self.zip_path) as z:
            names = {n for n in z.namelist() if not n.endswith("/")}
            self.assertEqual({"kestrova-windows-x64/" + n for n in EXPECTED}, names)
            for name in EXPECTED:
                self.assertEqual(self.read(name, "rb"), z.read("kestrova-windows-x64/" + name), name)

    def test_programs_are_64_bit_windowed_programs_needing_only_openal(self):
        for program in PROGRAMS:
            path = os.path.join(self.folder, program)
            # Of the GUI subsystem: a double click opens the game's window and
            # no console window beside it.
            headers = pe.PeFile(path)
            self.assertEqual((pe.AMD64, pe.WINDOWS_GUI), (headers.machine, headers.subsystem), program)
            dlls = pe.imported_dlls(path)
            self.assertLessEqual(dlls, WINDOWS_DLLS | {"openal32.dll"}, program)
            self.assertIn("openal32.dll", dlls, program)

    def test_internet_hosting_starts_the_server_with_internet_play(self):
        # A double click runs it from this folder and leaves no console behind.
        script = self.read("Hospedar pela internet.cmd")
        self.assertTrue(script.endswith("\r\n") and "\n" not in script.replace("\r\n", ""), "CRLF lines")
        lines = script.split("\r\n")
        self.assertIn('cd /d "%~dp0"', lines)
        self.assertIn('start "" kestrova-servidor.exe --internet', lines)

    def test_openal_is_our_own_build_needing_only_windows(self):
        path = os.path.join(self.folder, "openal32.dll")
        # No MinGW runtime DLL (libwinpthread-1.dll, libgcc_s, libstdc++):
        # those are linked in.
        self.assertLessEqual(pe.imported_dlls(path), WINDOWS_DLLS)
        versions = pe.PeFile(path).resources().get(pe.RT_VERSION)
        self.assertTrue(versions, "openal32.dll has no version information: not OpenAL Soft 1.23.1 as we build it")
        version, strings = pe.version_info(versions[1])
        self.assertEqual(((1, 23, 1, 0), "OpenAL Soft"), (version, strings.get("ProductName")))

    def test_openal_source_lies_beside_the_zip(self):
        with tarfile.open(os.path.join(self.out, OPENAL_SOURCE)) as source:
            names = source.getnames()
            copying = source.extractfile("openal-soft-1.23.1/COPYING").read()
        self.assertIn("openal-soft-1.23.1/CMakeLists.txt", names)
        self.assertEqual(copying.replace(b"\r\n", b"\n"),
                         self.read("licenses/OpenAL-Soft-COPYING.txt", "rb").replace(b"\r\n", b"\n"))

    def test_programs_carry_the_icon_and_their_version(self):
        with open(os.path.join(ROOT, "packaging", "icons", "kestrova.ico"), "rb") as f:
            drawn = pe.ico_images(f.read())
        major, minor, patch = project_version()
        for program in PROGRAMS:
            with self.subTest(program):
                resources = pe.PeFile(os.path.join(self.folder, program)).resources()
                self.assertLessEqual({pe.RT_ICON, pe.RT_GROUP_ICON, pe.RT_VERSION}, set(resources),
                                     "icon and version resources")
                (group,) = resources[pe.RT_GROUP_ICON].values()
                self.assertEqual(drawn, pe.icon_images(group, resources[pe.RT_ICON]))
                version, strings = pe.version_info(resources[pe.RT_VERSION][1])
                self.assertEqual((int(major), int(minor), int(patch), 0), version)
                self.assertEqual("Kestrova", strings["ProductName"])
                self.assertEqual("%s.%s.%s" % (major, minor, patch), strings["ProductVersion"])
                self.assertEqual(program, strings["OriginalFilename"])
                self.assertIn("Copyright (c) 2026 Kestrova developers", strings["LegalCopyright"])
                self.assertIn("MIT", strings["LegalCopyright"])

    def test_texts_tell_players_what_to_start_and_carry_every_notice(self):
        readme = self.read("README.txt")
        for needed in ("kestrova-servidor.exe", "kestrova-cliente.exe", "Start the server first", "Firewall",
                       "PORTA.txt", "IP-SERVIDOR.txt", "27015", "licenses", "MIT licence", OPENAL_SOURCE,
                       "Hospedar pela internet.cmd", "kestrova-windows-x64-setup.exe", "kestrova://"):
            self.assertIn(needed, readme)
        for name, text in NOTICES:
            self.assertIn(text, self.read(name), name)
        for name in EXPECTED:
            if name.endswith(".txt"):
                body = self.read(name, "rb")
                self.assertEqual(body.count(b"\n"), body.count(b"\r\n"), "%s has Windows line ends" % name)


if __name__ == "__main__":
    unittest.main()
