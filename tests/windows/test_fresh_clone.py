"""A clone with no ../shared beside it, as a player's or a new contributor's
is: the tests that need the Windows sources kept there (the mapping libraries'
cross-build, the tests built from it, the Windows programs) are skipped, each
saying what it lacks, and none fails. tools/check-skips.py, which CI's
--no-skips runs, takes those skips as expected there, and as failures on a
machine set up for the Windows build, which CI is.

The clone is this tree's tracked files as they stand, configured afresh with
every KESTROVA_ variable gone; only those tests run, as they need nothing
built."""

import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COMPILER = "x86_64-w64-mingw32-g++-posix"
# Each test, and whether it needs a source archive of ../shared/third_party
# (the others need SFML's source, named by KESTROVA_SFML_SOURCE).
TESTS = {
    "net.windows_cross_compile": True,
    "windows.net_tests": True,
    "windows.mapping_tests": True,
    "windows.build": False,
}
SKIPPED = ("skipped", "notrun", "disabled")


def run(argv, **options):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **options)


class FreshClone(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool, package in (("git", "git"), ("cmake", "cmake"), (COMPILER, "g++-mingw-w64-x86-64")):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("no %s (bash tools/install-deps.sh windows installs %s)" % (tool, package))
        if run(["git", "-C", ROOT, "rev-parse", "--is-inside-work-tree"]).returncode != 0:
            raise unittest.SkipTest("%s is not a git clone" % ROOT)
        cls.work = tempfile.mkdtemp(prefix="kestrova-fresh-clone-")
        source = os.path.join(cls.work, "kestrova")
        cls.build = os.path.join(cls.work, "build")
        cls.third_party = os.path.join(cls.work, "shared", "third_party")
        os.makedirs(source)
        # The tracked files as they stand, uncommitted changes too.
        tree = run(["git", "-C", ROOT, "stash", "create"]).stdout.strip() or "HEAD"
        archive = subprocess.Popen(["git", "-C", ROOT, "archive", "--format=tar", tree], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True, timeout=120)
        archive.stdout.close()
        assert archive.wait(120) == 0, "git archive failed"
        cls.env = {name: value for name, value in os.environ.items() if not name.startswith("KESTROVA_")}
        cls.env["XDG_CACHE_HOME"] = os.path.join(cls.work, "cache")
        configured = run(["cmake", "-S", source, "-B", cls.build, "-DKESTROVA_TESTS=ON"], env=cls.env)
        assert configured.returncode == 0, configured.stdout + configured.stderr
        cls.junit = os.path.join(cls.build, "ctest-results.xml")
        names = "|".join(name.replace(".", r"\.") for name in TESTS)
        cls.ctest = run(["ctest", "--test-dir", cls.build, "--output-on-failure", "--output-junit", cls.junit,
                         "-R", "^(%s)$" % names], env=cls.env)
        print(cls.ctest.stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def check_skips(self, **env):
        result = run(["python3", os.path.join(ROOT, "tools", "check-skips.py")], env=dict(self.env, BUILD=self.build, **env))
        print(result.stdout)
        return result

    def test_skipped_saying_why_and_none_failed(self):
        self.assertEqual(0, self.ctest.returncode, self.ctest.stdout)
        cases = {case.get("name"): case for case in ElementTree.parse(self.junit).getroot().iter("testcase")}
        self.assertEqual(sorted(TESTS), sorted(cases))
        for name, needs_archive in TESTS.items():
            with self.subTest(name):
                self.assertIn(cases[name].get("status"), SKIPPED)
                output = cases[name].findtext("system-out") or ""
                if needs_archive:
                    self.assertIn("no source archive at %s/" % self.third_party, output)
                else:
                    self.assertIn("KESTROVA_SFML_SOURCE is not set", output)

    def test_check_skips_takes_them_only_where_the_sources_are_missing(self):
        self.assertEqual(0, self.check_skips().returncode)
        # A machine that names an SFML source is set up for the Windows build:
        # an archive missing there is a fault, as on CI.
        sfml = os.path.join(self.work, "SFML-source.tar.gz")
        open(sfml, "w").close()
        named = self.check_skips(KESTROVA_SFML_SOURCE=sfml)
        self.assertEqual(1, named.returncode)
        for name in TESTS:
            self.assertIn("UNEXPECTED SKIP: %s" % name, named.stdout)
        # A skip whose archive is there after all did not skip for want of it.
        os.makedirs(self.third_party)
        self.addCleanup(shutil.rmtree, os.path.dirname(self.third_party), True)
        for archive in self.named_archives():
            open(archive, "w").close()
        there = self.check_skips()
        self.assertEqual(1, there.returncode)
        self.assertIn("UNEXPECTED SKIP: net.windows_cross_compile", there.stdout)

    def named_archives(self):
        """The archives the skipped tests said they lacked."""
        cases = ElementTree.parse(self.junit).getroot().iter("testcase")
        return sorted({line.split("no source archive at ", 1)[1].split()[0]
                       for case in cases for line in (case.findtext("system-out") or "").splitlines()
                       if "no source archive at " in line})


if __name__ == "__main__":
    unittest.main()
