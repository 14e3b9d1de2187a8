#!/usr/bin/env python3
"""How soon the server with --internet tells the player where friends reach
it, behind each kind of home router of the internet lab (tests/internet).

For each router kind it starts the real server at home several times (5 by
default) and prints, per kind: the time from the server's start to its first
settled internet line (the line it prints once the router has answered, or
once every protocol has given up), that line, and, ended by SIGTERM, the time
to the router's removal of the lease and the exit status. Figures for
reading, not for passing: the target is at most 1 s with every router kind
that answers. Needs root (the lab's namespaces).

    sudo KESTROVA_BUILD_DIR=build python3 bench/mapping.py [--runs 5] [--kinds upnp,natpmp,...]
"""

import argparse
import os
import signal
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "tests", "support"), os.path.join(HERE, "..", "tests", "internet")]

import kestrova_e2e as k  # noqa: E402
from homelab import ROUTERS, HomeLab, LeaseWatch, lab_unavailable  # noqa: E402

PORT = 27015


def settled_line(program):
    lines = [line for line in program.stdout().splitlines() if line.startswith("Internet:")]
    return lines[-1] if lines and "consultando" not in lines[-1] else None


def one_run(bench, lab, display):
    watch = LeaseWatch(lab, PORT)
    try:
        program = bench.start(k.SERVER_BINARY, bench.run_dir(PORT, address=None), display,
                              wrapper=lab.wrapper("home"), args=["--internet"])
        line = k.wait_until(lambda: settled_line(program), 30, "the server's internet line", interval=0.005)
        to_line = time.monotonic() - program.started
        ended_at = time.monotonic()
        os.kill(program.pid, signal.SIGTERM)
        status = program.wait(10)
        removal = None
        if watch.granted is not None:
            k.wait_until(lambda: watch.removed, 10, "the lease's removal")
            removal = watch.removed - ended_at
        return to_line, line, removal, status
    finally:
        watch.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--kinds", default=",".join(ROUTERS))
    args = parser.parse_args()
    reason = lab_unavailable()
    if reason:
        print("mapping bench skipped: %s" % reason)
        return 77
    bench = k.Bench("mapping-bench")
    print("%-10s %-28s %-44s %-22s %s" % ("router", "to the line (median min-max)", "line", "removal after SIGTERM",
                                          "exit"))
    try:
        display = bench.display()
        for kind in args.kinds.split(","):
            lab = HomeLab(kind, bench.log_dir).start()
            try:
                runs = [one_run(bench, lab, display) for _ in range(args.runs)]
            finally:
                lab.close()
            times = [r[0] for r in runs]
            removals = [r[2] for r in runs if r[2] is not None]
            lines = sorted({r[1] for r in runs})
            statuses = sorted({r[3] for r in runs})
            removal = ("%.2f s (max %.2f)" % (statistics.median(removals), max(removals))) if removals else "nothing mapped"
            figure = "%.2f s (%.2f-%.2f)" % (statistics.median(times), min(times), max(times))
            print("%-10s %-28s %-44s %-22s %s" % (kind, figure, " | ".join(lines), removal,
                                                  ",".join(map(str, statuses))), flush=True)
    finally:
        bench.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
