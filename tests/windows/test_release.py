"""tools/release.sh once, on a fresh clone of the tree as it stands, in a
build folder of its own: its zip and its installer are byte for byte the ones
windows.build made from this checkout in another folder, so the same commit
gives the same files wherever and whenever they are built; the source archive
keeps nothing of the moment it was made (gzip without a name or time, every
file dated by the commit); the
OpenAL Soft source beside the zip is the archive the DLL was built from; and
SHA256SUMS checks every file."""

import gzip
import hashlib
import os
import shutil
import struct
import subprocess
import tarfile
import tempfile
import re
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPILER = "x86_64-w64-mingw32-g++-posix"
# Printed by every test that cannot run here, as the other Windows tests do.
UNAVAILABLE = "Windows programs unavailable"
ZIP = "kestrova-windows-x64.zip"
SETUP = "kestrova-windows-x64-setup.exe"


def project_version():
    """The version in CMakeLists.txt's project(), as tools/lib.sh's project_version reads it."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"^project\(Kestrova VERSION ([0-9.]+)", f.read(), re.M).group(1)


VERSION = project_version()
PREFIX = "kestrova-%s/" % VERSION
SOURCE = "kestrova-%s.tar.gz" % VERSION
OPENAL = "openal-soft-1.23.1.tar.gz"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def git(*args, cwd=ROOT):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


class Release(unittest.TestCase):
    def setUp(self):
        source = os.environ.get("KESTROVA_SFML_SOURCE")
        missing = ("KESTROVA_SFML_SOURCE is not set" if not source
                   else "no %s (apt-get install g++-mingw-w64-x86-64)" % COMPILER
                   if shutil.which(COMPILER) is None
                   else "no makensis (apt-get install nsis)" if shutil.which("makensis") is None else None)
        if missing:
            reason = "%s: %s" % (UNAVAILABLE, missing)
            print(reason)
            self.skipTest(reason)
        # windows.build's zip, from this checkout (the fixture that runs first).
        self.built = os.path.join(os.environ["KESTROVA_WINDOWS_OUT"], ZIP)
        self.assertTrue(os.path.isfile(self.built), "windows.build made no %s" % self.built)
        self.openal = os.environ.get("KESTROVA_OPENAL_SOURCE") or os.path.join(
            os.path.dirname(os.path.abspath(source)), OPENAL)
        self.work = tempfile.mkdtemp(prefix="kestrova-release-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # The tracked files as they stand, committed in the clone (release.sh
        # wants a clean tree), so the zip is made from what windows.build built.
        tree = git("stash", "create") or "HEAD"
        self.clone = os.path.join(self.work, "clone")
        subprocess.run(["git", "clone", "-q", "--no-hardlinks", "--no-checkout", ROOT, self.clone], check=True)
        git("checkout", "-q", "--detach", git("rev-parse", tree), cwd=self.clone)

    def test_release_gives_the_same_files(self):
        out = os.path.join(self.work, "out")
        env = dict(os.environ, BUILD=os.path.join(self.work, "build"), KESTROVA_OPENAL_SOURCE=self.openal)
        result = subprocess.run(["bash", "tools/release.sh", "--skip-deb", out], cwd=self.clone, env=env,
                                capture_output=True, text=True, timeout=1500)
        self.assertEqual(0, result.returncode, result.stdout[-3000:] + result.stderr[-3000:])

        self.assertEqual(sha256(self.built), sha256(os.path.join(out, ZIP)),
                         "the release's zip differs from windows.build's, made in another folder")
        built_setup = os.path.join(os.path.dirname(self.built), SETUP)
        self.assertTrue(os.path.isfile(built_setup), "windows.build made no %s" % built_setup)
        self.assertEqual(sha256(built_setup), sha256(os.path.join(out, SETUP)),
                         "the release's installer differs from windows.build's, made in another folder")
        self.assertEqual(sha256(self.openal), sha256(os.path.join(out, OPENAL)))

        archive = os.path.join(out, SOURCE)
        with open(archive, "rb") as f:
            header = f.read(10)
        magic, flags, mtime = header[:2], header[3], struct.unpack("<I", header[4:8])[0]
        self.assertEqual(b"\x1f\x8b", magic)
        self.assertEqual(0, flags & 0x08, "gzip stores no file name")
        self.assertEqual(0, mtime, "gzip stores no time")
        committed = int(git("log", "-1", "--format=%ct", cwd=self.clone))
        with tarfile.open(archive) as tar:
            members = tar.getmembers()
        self.assertEqual(set(), {m.name for m in members if m.mtime != committed}, "files dated by the commit")
        names = {m.name for m in members}
        self.assertLessEqual({PREFIX + "LICENSE", PREFIX + "CHANGELOG.md", PREFIX + "src/game/main.cpp"}, names)
        with gzip.open(archive) as f:
            self.assertEqual(f.read(), subprocess.run(
                ["git", "archive", "--format=tar", "--prefix=" + PREFIX, "HEAD"], cwd=self.clone,
                check=True, capture_output=True).stdout, "the source archive is the commit's tree")

        with open(os.path.join(out, "RELEASE-NOTES.md")) as f:
            notes = f.read()
        self.assertTrue(notes.startswith("# Kestrova %s\n" % VERSION), notes[:200])
        self.assertIn("paddle-and-ball game", notes)
        self.assertNotIn("## [", notes, "only this version's entry")

        checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=out, capture_output=True, text=True)
        self.assertEqual(0, checked.returncode, checked.stdout + checked.stderr)
        with open(os.path.join(out, "SHA256SUMS")) as f:
            listed = sorted(line.split()[1] for line in f)
        self.assertEqual(sorted((ZIP, SETUP, SOURCE, OPENAL, "RELEASE-NOTES.md")), listed)


if __name__ == "__main__":
    unittest.main()
