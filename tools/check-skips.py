#!/usr/bin/env python3
"""Fails when a test skipped that had everything it needs to run.

Usage: tools/check-skips.py
Environment: BUILD, the build folder ctest ran in (default build), holding
the report ctest wrote there with --output-junit, ctest-results.xml (as
tools/test.sh runs it); KESTROVA_SFML_SOURCE, SFML's source for the Windows
build.

Where root, network namespaces and the rest of tools/install-deps.sh are at
hand, as in CI, every Linux test runs: a skip there means a test lost what it
needs and would otherwise go unnoticed as green. That includes the slow-network
games and the internet lab (labels "netem", "internet" and "fakerouter", the
lab with its fake PCP router), which need root
and, for the lab, the home router's packages. Only the Windows tests (label
"windows", which the lab's Windows server also carries, and "cross", the
network tests' cross-build) may skip, and only when the Windows programs
cannot be had here: no SFML source named by KESTROVA_SFML_SOURCE, or no wine.
A skip that names a source archive it lacks ("no source archive at PATH", as
a clone without ../shared gives) is expected only where that archive is truly
missing and no SFML source is named either: a machine set up for the Windows
build (CI) that lacks one archive fails.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def windows_unavailable():
    source = os.environ.get("KESTROVA_SFML_SOURCE", "")
    if not source or not os.path.isfile(source):
        return "no SFML source for the Windows build (KESTROVA_SFML_SOURCE)"
    for tool in ("wine", "wineserver"):
        if shutil.which(tool) is None:
            return "no " + tool
    return None


MISSING_ARCHIVE = re.compile(r"no source archive at (\S+)")
WINDOWS_LABELS = ("windows", "cross")


def archive_reasons(output):
    """The source archives a skipped test's output says it lacks, and whether
    each is truly missing."""
    return [(path, not os.path.isfile(path)) for path in dict.fromkeys(MISSING_ARCHIVE.findall(output))]


# What a label's tests need that a skip most often means is missing.
NEEDS = {
    "netem": "root, for network namespaces",
    "internet": "root, for network namespaces, and the home router's packages (tools/install-deps.sh test)",
    "fakerouter": "root, for network namespaces, and nftables (tools/install-deps.sh test)",
}

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    argparse.ArgumentParser(usage="tools/check-skips.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    build = os.path.abspath(os.environ.get("BUILD") or os.path.join(ROOT, "build"))
    junit = os.path.join(build, "ctest-results.xml")
    listing = subprocess.run(["ctest", "--test-dir", build, "-N", "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    labels = {}
    for test in json.loads(listing)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels[test["name"]] = prop["value"]
    skipped = [case for case in ElementTree.parse(junit).getroot().iter("testcase")
               if case.get("status") in ("skipped", "disabled", "notrun")]
    windows_reason = windows_unavailable()
    unexpected = []
    for case in skipped:
        name = case.get("name")
        archives = archive_reasons(case.findtext("system-out") or "")
        windows = any(label in WINDOWS_LABELS for label in labels.get(name, []))
        if windows and windows_reason and archives and all(missing for _, missing in archives):
            print("skipped as expected: %s (no %s; %s)" % (name, ", ".join(p for p, _ in archives), windows_reason))
        elif windows and windows_reason and not archives and "windows" in labels.get(name, []):
            print("skipped as expected: %s (%s)" % (name, windows_reason))
        else:
            unexpected.append(case)
    for case in unexpected:
        output = case.findtext("system-out") or ""
        reasons = [line for line in output.splitlines() if "skip" in line.lower()]
        print("UNEXPECTED SKIP: %s" % case.get("name"))
        for label in labels.get(case.get("name"), []):
            if label in NEEDS:
                print("    (label %s needs %s)" % (label, NEEDS[label]))
        for line in reasons[-5:]:
            print("    " + line.strip())
    print("skips: %d, unexpected: %d" % (len(skipped), len(unexpected)))
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
