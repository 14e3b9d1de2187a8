"""Runs a Python test suite for ctest and tells it the suite skipped.

Usage: run_suite.py TARGET...   (unittest targets: module, Class or method)

Like `python3 -m unittest -v TARGET...`, but a run in which any test was
skipped ends with status 77, which the suites' CMake functions give ctest as
SKIP_RETURN_CODE: ctest then shows the suite as skipped and the lines above as
the reasons, instead of a pass. A failure or an error still fails the suite.

A skip whose reason matches KESTROVA_EXPECTED_SKIP (a regular expression) is
one the suite declares for the programs under test, such as a case wine cannot
show: it is listed but leaves the suite passed.
"""

import os
import re
import sys
import unittest

SKIP = 77


def main(targets):
    if not targets:
        print(__doc__)
        return 2
    sys.path[0] = os.getcwd()  # where the suite's modules are, as `python3 -m unittest` has it
    program = unittest.main(module=None, argv=["run_suite.py", "-v"] + targets, exit=False)
    result = program.result
    if not result.wasSuccessful():
        return 1
    expected = os.environ.get("KESTROVA_EXPECTED_SKIP")
    skipped = []
    for test, reason in result.skipped:
        if expected and re.search(expected, reason):
            print("not run here, as the suite expects: %s: %s" % (test.id(), reason))
        else:
            skipped.append((test, reason))
    # A whole class skipped in its setUpClass runs no test but is a skip.
    if skipped:
        for test, reason in skipped:
            print("SKIPPED %s: %s" % (test.id(), reason))
        return SKIP
    if result.testsRun == 0:
        print("no test ran")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
