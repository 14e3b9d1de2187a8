"""The PE reader the Windows package test relies on, against two tiny programs
built here with mingw-w64, one for each subsystem: it must tell a windowed
program from a console one, or the package test could not see a console
window come back."""

import os
import shutil
import subprocess
import tempfile
import unittest

import pe_resources as pe

COMPILER = "x86_64-w64-mingw32-gcc"
PROGRAM = "int main(void) { return 0; }\n"


class Subsystem(unittest.TestCase):
    def setUp(self):
        if shutil.which(COMPILER) is None:
            reason = "no %s (bash tools/install-deps.sh windows)" % COMPILER
            print(reason)
            self.skipTest(reason)
        self.folder = tempfile.mkdtemp(prefix="kestrova-pe-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(self.folder, "main.c"), "w") as f:
            f.write(PROGRAM)

    def build(self, flag):
        out = os.path.join(self.folder, "program%s.exe" % flag)
        subprocess.run([COMPILER, flag, "-o", out, os.path.join(self.folder, "main.c")], check=True)
        return pe.PeFile(out)

    def test_tells_a_windowed_program_from_a_console_one(self):
        cases = (
            ("-mwindows", pe.WINDOWS_GUI),
            ("-mconsole", pe.WINDOWS_CONSOLE),
        )
        for flag, subsystem in cases:
            with self.subTest(flag):
                headers = self.build(flag)
                self.assertEqual((pe.AMD64, subsystem), (headers.machine, headers.subsystem))


if __name__ == "__main__":
    unittest.main()
