"""tools/build-windows.sh refuses an SFML or OpenAL Soft source it cannot trust
or use, with a line saying why, before it builds anything."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tools", "build-windows.sh")
COMPILER = "x86_64-w64-mingw32-g++-posix"


class BadSources(unittest.TestCase):
    def setUp(self):
        if shutil.which(COMPILER) is None:
            self.skipTest("no %s (apt-get install g++-mingw-w64-x86-64)" % COMPILER)
        self.work = tempfile.mkdtemp(prefix="kestrova-build-windows-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def build(self, source, openal=None):
        env = dict(os.environ, KESTROVA_SFML_SOURCE=source, KESTROVA_SFML_CACHE=self.path("cache"))
        if openal is not None:
            env["KESTROVA_OPENAL_SOURCE"] = openal
        return subprocess.run(["bash", SCRIPT, self.path("out")], env=env, capture_output=True, text=True,
                              timeout=120)

    def test_each_bad_source_is_named_and_nothing_is_built(self):
        archive = b"not really an SFML archive"
        digest = hashlib.sha256(archive).hexdigest()
        cases = [
            ("missing source", lambda: self.path("nowhere.tar.gz"), "no such file or folder"),
            ("wrong checksum", lambda: (self.write("wrong/SHA256SUMS", b"0" * 64 + b"  SFML.tar.gz\n"),
                                        self.write("wrong/SFML.tar.gz", archive))[1], "SHA256SUMS says"),
            ("not listed", lambda: (self.write("unlisted/SHA256SUMS", digest.encode() + b"  other.tar.gz\n"),
                                    self.write("unlisted/SFML.tar.gz", archive))[1], "does not list SFML.tar.gz"),
            ("not an SFML tree", lambda: os.path.dirname(self.write("tree/readme.md", b"hello\n")),
             "is not an SFML source with its MinGW x64 dependencies"),
        ]
        for name, make, message in cases:
            with self.subTest(name):
                result = self.build(make())
                self.assertNotEqual(0, result.returncode, result.stdout)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.path("out", "kestrova-windows-x64.zip")))
                self.assertFalse(os.path.exists(self.path("cache", "install")))

    def sfml_tree(self):
        """A folder that passes for SFML 2.5.1's source with its MinGW libraries."""
        for name in ("include/SFML/Graphics.hpp", "extlibs/libs-mingw/x64/libfreetype.a",
                     "extlibs/libs-mingw/x64/libvorbis.a", "extlibs/libs-mingw/x64/libFLAC.a", "license.md"):
            self.write("sfml/" + name, b"")
        self.write("sfml/CMakeLists.txt", b"set(VERSION_MINOR 5)\nset(VERSION_PATCH 1)\n")
        return self.path("sfml")

    def test_each_bad_openal_source_is_named_and_nothing_is_built(self):
        archive = b"not really OpenAL Soft"
        digest = hashlib.sha256(archive).hexdigest()
        name = "openal-soft-1.23.1.tar.gz"
        cases = [
            ("missing source", lambda: self.path("nowhere", name), "no OpenAL Soft 1.23.1 source archive"),
            ("wrong checksum", lambda: (self.write("wrong/SHA256SUMS", b"0" * 64 + b"  " + name.encode() + b"\n"),
                                        self.write("wrong/" + name, archive))[1], "SHA256SUMS says"),
            ("not OpenAL Soft", lambda: (self.write("other/SHA256SUMS", digest.encode() + b"  " + name.encode() + b"\n"),
                                         self.write("other/" + name, archive))[1],
             "is not OpenAL Soft 1.23.1's source archive"),
        ]
        for case, make, message in cases:
            with self.subTest(case):
                result = self.build(self.sfml_tree(), openal=make())
                self.assertNotEqual(0, result.returncode, result.stdout)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.path("out", "kestrova-windows-x64.zip")))
                self.assertFalse(os.path.exists(self.path("cache", "openal", "install")))


if __name__ == "__main__":
    unittest.main()
