#!/usr/bin/env python3
"""Plays real games on loopback and measures what they cost their players.

The server and the client each run on their own Xvfb display, talking through
a relay that stamps every message, while scripted keys serve the ball and move
both paddles. Beside them, on a third display, the reference window (an empty
800 x 600 SFML window at 15 fps) shows the floor any such window pays.

For each program it prints the frame interval (median and 99th percentile, from
the times its messages reach the relay), its CPU use as a percentage of one
core (the time each of its threads spent on a processor over the measured
stretch) and its peak resident memory (VmHWM), and each against the reference
played beside it.

One game tells little: a ratio moves 5-10 % with the reference window's own
noise on a shared machine, and whichever of the pair and the reference starts
second looks a few per cent dearer. So it plays several games (6 by default),
starting the reference first in every other one, and gives the median of each
figure with its lowest and highest value, and the ratio split by start order.

Several builds can be set against each other, e.g. before and after a change:
each run then plays one game per build (in turn, each beside its own reference
window) and the summary adds each build's CPU ratio over the first one's, paired
run by run, and over the build before it from the third on: listed in the
order the changes were made, that is each change's own effect.

    python3 bench/pacing.py [--build-dir build] [--seconds 30] [--runs 6]
    python3 bench/pacing.py --variant before=../old/build --variant after=build
"""

import argparse
import contextlib
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import kestrova_e2e as k  # noqa: E402

REFERENCE_BINARY = "kestrova-reference-window"
REFERENCE_TITLE = "Kestrova - Reference"
FRAME_MS = 1000.0 * k.FRAME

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

PROGRAMS = ("server", "client", "reference")


def thread_times(pid):
    """Nanoseconds each thread of the process has spent on a processor so far.
    Per thread and in nanoseconds: /proc/<pid>/stat counts in 10 ms ticks,
    a few per cent of what a frugal program spends in 30 s."""
    times = {}
    task_dir = "/proc/%d/task" % pid
    for tid in os.listdir(task_dir):
        try:
            with open(os.path.join(task_dir, tid, "schedstat")) as f:
                times[tid] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # the thread ended while being listed
    return times


def cpu_seconds_between(before, after):
    """Processor time spent between two thread_times readings; a thread born
    in between counts from zero (one that ended in between is lost, and the
    game's threads live as long as it does)."""
    return sum(ns - before.get(tid, 0) for tid, ns in after.items()) / 1e9


def load_average():
    """The machine's one-minute load average."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmHWM for pid %d" % pid)


@contextlib.contextmanager
def programs_from(build_dir):
    """Starts programs (and links assets) from this build directory."""
    saved = os.environ.get("KESTROVA_BUILD_DIR")
    os.environ["KESTROVA_BUILD_DIR"] = build_dir
    try:
        yield
    finally:
        if saved is None:
            os.environ.pop("KESTROVA_BUILD_DIR", None)
        else:
            os.environ["KESTROVA_BUILD_DIR"] = saved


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


def start_reference(bench, reference_dir):
    display = bench.display()
    with programs_from(reference_dir):
        run_dir = bench.run_dir(None, address=None)
        program = bench.start(REFERENCE_BINARY, run_dir, display)
    display.find_window(REFERENCE_TITLE)
    return program


def measure(bench, seconds, reference_dir, reference_first):
    """One game of `seconds` beside a fresh reference window, started before
    the game's pair or after it. Returns each program's figures."""
    if reference_first:
        reference = start_reference(bench, reference_dir)
        server, client, relay = k.real_pair(bench)
    else:
        server, client, relay = k.real_pair(bench)
        reference = start_reference(bench, reference_dir)

    relay.states.wait_for(1, 15)
    time.sleep(SETTLE_S)
    programs = (("server", server.program), ("client", client.program), ("reference", reference))
    for name, program in programs:
        if not program.running():
            raise RuntimeError("%s ended before the measure began" % name)

    load_before = load_average()
    start = time.monotonic()
    before = {name: thread_times(p.pid) for name, p in programs}
    play(server, client, relay, seconds)
    end = time.monotonic()
    after = {name: thread_times(p.pid) for name, p in programs}
    rss = {name: peak_rss_mb(p.pid) for name, p in programs}
    for name, program in programs:
        if not program.running():
            raise RuntimeError("%s ended during the measure; its figures would be cut short" % name)

    wall = end - start
    rows = {}
    for name, _ in programs:
        rows[name] = {"cpu": 100.0 * cpu_seconds_between(before[name], after[name]) / wall, "rss": rss[name]}
    for name in rows:
        rows[name]["x ref"] = rows[name]["cpu"] / rows["reference"]["cpu"]
        rows[name]["+ref"] = rows[name]["rss"] - rows["reference"]["rss"]
    rows["server"]["frames"] = k.frame_figures(relay.states.lines(), start, end)
    rows["client"]["frames"] = k.frame_figures(relay.actions.lines(), start, end)
    rows["reference_first"] = reference_first
    # The machine's load over the game, beside it: the figures of a busy machine read differently.
    rows["load"] = (load_before + load_average()) / 2
    rows["title"] = "%.1f s of play, reference started %s, load %.1f, scores %d:%d at the end" % (
        (wall, "first" if reference_first else "second", rows["load"]) + latest_scores(relay))
    return rows


def spread(values):
    """Median, lowest and highest."""
    values = list(values)
    return statistics.median(values), min(values), max(values)


def summarise(games):
    """Each figure's median, lowest and highest over the games; a ratio is
    taken game by game, beside the reference measured with it, first."""
    rows = {}
    for name in PROGRAMS:
        row = {key: spread(g[name][key] for g in games) for key in ("cpu", "rss", "x ref", "+ref")}
        if "frames" in games[0][name]:
            row["frames"] = tuple(spread(g[name]["frames"][i] for g in games) for i in range(3))
        for first, label in ((False, "pair first"), (True, "reference first")):
            ratios = [g[name]["x ref"] for g in games if g["reference_first"] == first]
            row[label] = statistics.median(ratios) if ratios else float("nan")
        rows[name] = row
    return rows


def report_game(rows, title):
    print()
    print("Kestrova pacing: " + title)
    header = "%-10s %8s %11s %9s %8s %9s %10s %9s" % (
        "program", "frames", "median ms", "p99 ms", "CPU %", "x ref", "peak MB", "+ref MB")
    print(header)
    print("-" * len(header))
    for name in PROGRAMS:
        row = rows[name]
        median, p99, count = row.get("frames", (float("nan"), float("nan"), 0))
        frames = ("%8d %11.2f %9.2f" % (count, median, p99)) if count else "%8s %11s %9s" % ("-", "-", "-")
        print("%-10s %s %8.2f %8.2fx %10.1f %+9.1f" % (name, frames, row["cpu"], row["x ref"], row["rss"],
                                                       row["+ref"]))


def ranged(figure, form):
    median, low, high = figure
    return (form + " [" + form + ", " + form + "]") % (median, low, high)


def report_summary(variant, games, baselines=()):
    rows = summarise(games)
    print()
    print("Kestrova pacing, %s: median [lowest, highest] of %d games, each beside its own reference window"
          % (variant, len(games)))
    header = "%-10s %-26s %-26s %-24s %-20s %-20s" % (
        "program", "frame median ms", "frame p99 ms", "CPU % of one core", "x ref", "+ref MB")
    print(header)
    print("-" * len(header))
    for name in PROGRAMS:
        row = rows[name]
        if "frames" in row:
            frames = "%-26s %-26s" % (ranged(row["frames"][0], "%.2f"), ranged(row["frames"][1], "%.2f"))
        else:
            frames = "%-26s %-26s" % ("-", "-")
        print("%-10s %s %-24s %-20s %-20s" % (name, frames, ranged(row["cpu"], "%.2f"), ranged(row["x ref"], "%.2f"),
                                             ranged(row["+ref"], "%+.1f")))
    print("Peak memory: server %.1f MB, client %.1f MB, reference %.1f MB (medians). Load average over "
          "the games: %s on %d processors." % (tuple(rows[name]["rss"][0] for name in PROGRAMS) +
                                              (ranged(spread(g["load"] for g in games), "%.1f"), os.cpu_count())))
    print("x ref by start order (median): server %.2f with the pair started first, %.2f with the reference "
          "first; client %.2f and %.2f."
          % (rows["server"]["pair first"], rows["server"]["reference first"], rows["client"]["pair first"],
             rows["client"]["reference first"]))
    for base_name, base_games in baselines:
        for name in ("server", "client"):
            paired = [g[name]["x ref"] / b[name]["x ref"] for g, b in zip(games, base_games)]
            print("%s x ref over %s's, paired by run: %s" % (name, base_name, ranged(spread(paired), "%.3f")))

    print("Targets: median within %.0f%% of %.1f ms; p99 at most %.0f ms; CPU at most %.1fx the reference;"
          % (MEDIAN_TOLERANCE * 100, FRAME_MS, P99_LIMIT_MS, CPU_FACTOR_LIMIT))
    print("         peak memory at most %.0f MB above the reference (all medians over the games)."
          % RSS_EXTRA_LIMIT_MB)
    missed = []
    for name in ("server", "client"):
        row = rows[name]
        median, p99, count = (figure[0] for figure in row["frames"])
        if not count or abs(median - FRAME_MS) > MEDIAN_TOLERANCE * FRAME_MS:
            missed.append("%s median %.2f ms" % (name, median))
        if not count or p99 > P99_LIMIT_MS:
            missed.append("%s p99 %.2f ms" % (name, p99))
        if row["x ref"][0] > CPU_FACTOR_LIMIT:
            missed.append("%s CPU %.2fx the reference" % (name, row["x ref"][0]))
        if row["+ref"][0] > RSS_EXTRA_LIMIT_MB:
            missed.append("%s memory %+.1f MB" % (name, row["+ref"][0]))
    print("Missed: " + "; ".join(missed) if missed else "All targets met.")


def parse_variants(args):
    if not args.variant:
        return [("game", os.path.abspath(args.build_dir))]
    variants = []
    for text in args.variant:
        name, sep, path = text.partition("=")
        if not sep or not name or not path:
            sys.exit("--variant takes NAME=BUILD_DIR, not %r" % text)
        variants.append((name, os.path.abspath(path)))
    return variants


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.environ.get("KESTROVA_BUILD_DIR",
                                                             os.path.join(HERE, "..", "build")),
                        help="the build directory holding the programs, the assets and the reference window "
                             "(default: build)")
    parser.add_argument("--variant", action="append", metavar="NAME=BUILD_DIR",
                        help="a build of the game to measure, named for the report; repeat to set builds "
                             "against the first (default: the --build-dir's own game)")
    parser.add_argument("--seconds", type=float, default=30.0, help="how long each game lasts (default: 30)")
    parser.add_argument("--runs", type=int, default=6,
                        help="games per build, each with fresh programs, the reference window started first "
                             "in every other one (default: 6)")
    args = parser.parse_args()
    reference_dir = os.path.abspath(args.build_dir)
    variants = parse_variants(args)
    needs = [(reference_dir, REFERENCE_BINARY)] + [(path, binary) for _, path in variants
                                                   for binary in (k.SERVER_BINARY, k.CLIENT_BINARY)]
    for path, binary in needs:
        if not os.access(os.path.join(path, binary), os.X_OK):
            sys.exit("%s not found in %s: build first (cmake --build %s)" % (binary, path, path))
    # The logs go under the --build-dir whichever build plays.
    os.environ["KESTROVA_BUILD_DIR"] = reference_dir

    # The figures are for reading: a missed target is reported, not failed on.
    games = {name: [] for name, _ in variants}
    for run in range(args.runs):
        # Each build in turn, the first one changing from run to run.
        for index in range(len(variants)):
            position = (run + index) % len(variants)
            name, path = variants[position]
            with k.Bench("pacing-%s" % name) as bench, programs_from(path):
                rows = measure(bench, args.seconds, reference_dir, reference_first=(run + position) % 2 == 1)
            games[name].append(rows)
            report_game(rows, "%s, run %d of %d: %s" % (name, run + 1, args.runs, rows["title"]))
    # Each build against the first and, for a third build on, against the one
    # before it: listed in the order changes were made, that is each change's own effect.
    for position, (name, _) in enumerate(variants):
        earlier = sorted({0, position - 1}) if position > 0 else []
        report_summary(name, games[name], [(variants[i][0], games[variants[i][0]]) for i in earlier])
    return 0


if __name__ == "__main__":
    sys.exit(main())
