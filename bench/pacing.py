#!/usr/bin/env python3
"""Plays a real game on loopback and measures what it costs its players.

The server and the client each run on their own Xvfb display, talking through
a relay that stamps every message, while scripted keys serve the ball and move
both paddles. Beside them, on a third display, the reference window (an empty
800 x 600 SFML window at 15 fps) shows the floor any such window pays.

For each program it prints the frame interval (median and 99th percentile, from
the times its messages reach the relay), its CPU use as a percentage of one
core (from /proc/<pid>/stat over the measured stretch) and its peak resident
memory (VmHWM). CPU figures on a shared machine move by a tenth or so from one
game to the next; --runs plays several and gives the medians too.

    python3 bench/pacing.py [--build-dir build] [--seconds 30] [--runs 1]
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import kestrova_e2e as k  # noqa: E402

REFERENCE_BINARY = "kestrova-reference-window"
REFERENCE_TITLE = "Kestrova - Reference"
FRAME_MS = 1000.0 / 15

# The figures the game aims for, against the reference measured in the same run.
MEDIAN_TOLERANCE = 0.02
P99_LIMIT_MS = 80.0
CPU_FACTOR_LIMIT = 1.5
RSS_EXTRA_LIMIT_MB = 20.0

# Serving stops once a score reaches this, so the game cannot end mid-measure.
LAST_SERVE_SCORE = 8
# The players change what they hold this often: a steady but moving game.
KEY_PERIOD_S = 1.5
# Frames after connecting that are left out: the first draws load the glyphs.
SETTLE_S = 2.0

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of every thread the process has had."""
    with open("/proc/%d/stat" % pid) as f:
        # The command name may hold spaces; the fields after it are fixed.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmHWM for pid %d" % pid)


class Player:
    """Holds at most one arrow key on one display and taps Space when asked."""

    def __init__(self, side):
        self.side = side
        self.held = None

    def hold(self, key):
        if key == self.held:
            return
        if self.held:
            self.side.display.key_up(self.held)
        if key:
            self.side.display.key_down(key)
        self.held = key

    def tap_space(self):
        # Held across a few frames so the server's frame sees it down.
        self.side.display.key_down("space")
        time.sleep(0.2)
        self.side.display.key_up("space")

    def release(self):
        self.hold(None)


def latest_scores(relay):
    for _, text in reversed(relay.states.lines()):
        state = k.parse_state(text)
        if state:
            return state[6], state[7]
    return 0, 0


def play(server, client, relay, seconds):
    """Drives both players for `seconds`: both paddles sweep up and down out of
    step, and the server serves whenever the ball may be at rest."""
    server.focus()
    client.focus()
    players = (Player(server), Player(client))
    pattern = ("Up", None, "Down", "Down", None, "Up")
    end = time.monotonic() + seconds
    step = 0
    try:
        while time.monotonic() < end:
            if max(latest_scores(relay)) < LAST_SERVE_SCORE:
                players[0].tap_space()
            players[0].hold(pattern[step % len(pattern)])
            players[1].hold(pattern[(step + 3) % len(pattern)])
            step += 1
            time.sleep(max(0.0, min(KEY_PERIOD_S, end - time.monotonic())))
    finally:
        for p in players:
            p.release()


def interval_figures(lines, start, end):
    times = [t for t, _ in lines if start <= t <= end]
    gaps = [(b - a) * 1000.0 for a, b in zip(times, times[1:])]
    if not gaps:
        return float("nan"), float("nan"), 0
    return statistics.median(gaps), k.percentile(gaps, 0.99), len(gaps)


def measure(bench, seconds):
    server, client, relay = k.real_pair(bench)
    reference_display = bench.display()
    reference_dir = bench.run_dir(None, address=None)
    reference = bench.start(REFERENCE_BINARY, reference_dir, reference_display)
    reference_display.find_window(REFERENCE_TITLE)

    relay.states.wait_for(1, 15)
    time.sleep(SETTLE_S)
    programs = (("server", server.program), ("client", client.program), ("reference", reference))
    for name, program in programs:
        if not program.running():
            raise RuntimeError("%s ended before the measure began" % name)

    start = time.monotonic()
    cpu_before = {name: cpu_seconds(p.pid) for name, p in programs}
    play(server, client, relay, seconds)
    end = time.monotonic()
    cpu_after = {name: cpu_seconds(p.pid) for name, p in programs}
    rss = {name: peak_rss_mb(p.pid) for name, p in programs}
    for name, program in programs:
        if not program.running():
            raise RuntimeError("%s ended during the measure; its figures would be cut short" % name)

    wall = end - start
    rows = {}
    for name, _ in programs:
        rows[name] = {"cpu": 100.0 * (cpu_after[name] - cpu_before[name]) / wall, "rss": rss[name]}
    for name in rows:
        rows[name]["x ref"] = rows[name]["cpu"] / rows["reference"]["cpu"]
        rows[name]["+ref"] = rows[name]["rss"] - rows["reference"]["rss"]
    rows["server"]["frames"] = interval_figures(relay.states.lines(), start, end)
    rows["client"]["frames"] = interval_figures(relay.actions.lines(), start, end)
    title = "%.1f s of play on loopback under Xvfb (scores %d:%d at the end)" % ((wall,) + latest_scores(relay))
    return rows, title


def medians(runs):
    """Each figure's median over the runs; a ratio is taken run by run, beside
    the reference measured with it, before its median."""
    rows = {}
    for name in runs[0]:
        row = {key: statistics.median(run[name][key] for run in runs)
               for key in ("cpu", "rss", "x ref", "+ref")}
        if "frames" in runs[0][name]:
            row["frames"] = tuple(statistics.median(run[name]["frames"][i] for run in runs) for i in range(3))
        rows[name] = row
    return rows


def report(rows, title):
    print()
    print("Kestrova pacing: " + title)
    print()
    header = "%-10s %8s %11s %9s %8s %9s %10s %9s" % (
        "program", "frames", "median ms", "p99 ms", "CPU %", "x ref", "peak MB", "+ref MB")
    print(header)
    print("-" * len(header))
    for name in ("server", "client", "reference"):
        row = rows[name]
        median, p99, count = row.get("frames", (float("nan"), float("nan"), 0))
        frames = ("%8d %11.2f %9.2f" % (count, median, p99)) if count else "%8s %11s %9s" % ("-", "-", "-")
        print("%-10s %s %8.2f %8.2fx %10.1f %+9.1f" % (name, frames, row["cpu"], row["x ref"], row["rss"],
                                                       row["+ref"]))
    print()
    print("Targets: median within %.0f%% of %.1f ms; p99 at most %.0f ms; CPU at most %.1fx the reference;"
          % (MEDIAN_TOLERANCE * 100, FRAME_MS, P99_LIMIT_MS, CPU_FACTOR_LIMIT))
    print("         peak memory at most %.0f MB above the reference." % RSS_EXTRA_LIMIT_MB)
    missed = []
    for name in ("server", "client"):
        row = rows[name]
        median, p99, count = row["frames"]
        if not count or abs(median - FRAME_MS) > MEDIAN_TOLERANCE * FRAME_MS:
            missed.append("%s median %.2f ms" % (name, median))
        if not count or p99 > P99_LIMIT_MS:
            missed.append("%s p99 %.2f ms" % (name, p99))
        if row["x ref"] > CPU_FACTOR_LIMIT:
            missed.append("%s CPU %.2fx the reference" % (name, row["x ref"]))
        if row["+ref"] > RSS_EXTRA_LIMIT_MB:
            missed.append("%s memory %+.1f MB" % (name, row["+ref"]))
    print("Missed: " + "; ".join(missed) if missed else "All targets met.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.environ.get("KESTROVA_BUILD_DIR",
                                                             os.path.join(HERE, "..", "build")),
                        help="the build directory holding the programs and assets (default: build)")
    parser.add_argument("--seconds", type=float, default=30.0, help="how long to play (default: 30)")
    parser.add_argument("--runs", type=int, default=1,
                        help="games to play one after another, each with fresh programs; with more than "
                             "one, the medians follow (default: 1)")
    args = parser.parse_args()
    os.environ["KESTROVA_BUILD_DIR"] = os.path.abspath(args.build_dir)
    for binary in (k.SERVER_BINARY, k.CLIENT_BINARY, REFERENCE_BINARY):
        if not os.access(os.path.join(args.build_dir, binary), os.X_OK):
            sys.exit("%s not found in %s: build first (cmake --build %s)" % (binary, args.build_dir,
                                                                             args.build_dir))
    # The figures are for reading: a missed target is reported, not failed on.
    runs = []
    for run in range(args.runs):
        with k.Bench("pacing") as bench:
            rows, title = measure(bench, args.seconds)
        runs.append(rows)
        report(rows, title if args.runs == 1 else "run %d of %d, %s" % (run + 1, args.runs, title))
    if args.runs > 1:
        report(medians(runs), "median of %d runs" % args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
