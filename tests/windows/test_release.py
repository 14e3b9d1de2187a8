"""tools/release.sh on a clean clone, twice: both runs give the same zip and
source archive byte for byte, the OpenAL Soft source beside the zip is the
archive the DLL was built from, and SHA256SUMS checks every file."""

import hashlib
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPILER = "x86_64-w64-mingw32-g++-posix"
# Printed by every test that cannot run here, as the other Windows tests do.
UNAVAILABLE = "Windows programs unavailable"
REPRODUCIBLE = ("kestrova-windows-x64.zip", "kestrova-1.0.0.tar.gz", "openal-soft-1.23.1.tar.gz")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Release(unittest.TestCase):
    def setUp(self):
        source = os.environ.get("KESTROVA_SFML_SOURCE")
        missing = ("KESTROVA_SFML_SOURCE is not set" if not source
                   else "no %s (apt-get install g++-mingw-w64-x86-64)" % COMPILER
                   if shutil.which(COMPILER) is None else None)
        if missing:
            reason = "%s: %s" % (UNAVAILABLE, missing)
            print(reason)
            self.skipTest(reason)
        self.openal = os.environ.get("KESTROVA_OPENAL_SOURCE") or os.path.join(
            os.path.dirname(os.path.abspath(source)), "openal-soft-1.23.1.tar.gz")
        self.work = tempfile.mkdtemp(prefix="kestrova-release-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.clone = os.path.join(self.work, "clone")
        subprocess.run(["git", "clone", "-q", "--no-hardlinks", ROOT, self.clone], check=True)

    def release(self, name):
        out = os.path.join(self.work, name)
        env = dict(os.environ, BUILD=os.path.join(self.work, "build-" + name),
                   KESTROVA_OPENAL_SOURCE=self.openal)
        result = subprocess.run(["bash", "tools/release.sh", "--skip-deb", out], cwd=self.clone, env=env,
                                capture_output=True, text=True, timeout=1500)
        self.assertEqual(0, result.returncode, result.stdout[-3000:] + result.stderr[-3000:])
        return out

    def test_two_runs_give_the_same_files(self):
        first = self.release("first")
        second = self.release("second")
        for name in REPRODUCIBLE:
            self.assertEqual(sha256(os.path.join(first, name)), sha256(os.path.join(second, name)), name)

        self.assertEqual(sha256(self.openal), sha256(os.path.join(first, "openal-soft-1.23.1.tar.gz")))
        with tarfile.open(os.path.join(first, "kestrova-1.0.0.tar.gz")) as source:
            names = set(source.getnames())
        self.assertLessEqual({"kestrova-1.0.0/LICENSE", "kestrova-1.0.0/CHANGELOG.md",
                              "kestrova-1.0.0/src/game/main.cpp"}, names)
        with open(os.path.join(first, "RELEASE-NOTES.md")) as f:
            notes = f.read()
        self.assertTrue(notes.startswith("# Kestrova 1.0.0\n"), notes[:200])
        self.assertIn("paddle-and-ball game", notes)
        self.assertNotIn("## [", notes, "only this version's entry")

        checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=first, capture_output=True, text=True)
        self.assertEqual(0, checked.returncode, checked.stdout + checked.stderr)
        with open(os.path.join(first, "SHA256SUMS")) as f:
            listed = sorted(line.split()[1] for line in f)
        self.assertEqual(sorted(REPRODUCIBLE + ("RELEASE-NOTES.md",)), listed)


if __name__ == "__main__":
    unittest.main()
