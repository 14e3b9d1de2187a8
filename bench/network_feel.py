#!/usr/bin/env python3
"""How a game feels to the client's player over a slow, jittery or lossy path.

The server and the client run in network namespaces of their own, each on its
own Xvfb display, joined by the project's delay line (tests/drills/
delay_line.py), which gives each path its delay, its jitter (each direction
kept in order) and its loss (a lost segment stalls its direction for a
retransmission time). The client's player holds Up and taps Down on a
schedule; nobody serves, so the ball stays at rest and nothing ends the game.
For each path it prints, counted from the messages on the delay line:

- the server's and the client's frame rates;
- the client's actions that reached the server and were never taken (per
  minute): the server takes one action a frame;
- the moves lost (moves the client sent that the server's states never
  showed) and the taps lost (the client's Down moves, which only the taps
  make, that the server's states never showed; when the client sent more
  or fewer than the player tapped, the taps are given beside them);
- the input-to-picture time, median and 90th percentile: from the key going
  down (asked of xdotool) to the first client frame that shows the move, and
  the median of each minute, to see that it does not grow.

Needs root. Several builds can be set against each other, e.g. before and
after a change; the games run side by side, `--jobs` at a time.

    sudo python3 bench/network_feel.py [--build-dir build] [--minutes 3] [--jobs 5]
        [--path 80+-40 ...] [--variant before=../old/build --variant after=build]

A path is DELAY[+-JITTER][/LOSS%] in ms each way, or "none": 50, 80+-40, 50/1%.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "drills"))

PATHS = ("none", "50", "50+-20", "80+-40", "50/1%")


def parse_path(text):
    if text == "none":
        return 0, 0, 0.0
    loss = 0.0
    if "/" in text:
        text, percent = text.split("/")
        loss = float(percent.rstrip("%")) / 100
    delay, _, jitter = text.partition("+-")
    return int(delay), int(jitter or 0), loss


def measure(build, path, minutes, seed):
    """One game over one path: its figures as a dict."""
    os.environ["KESTROVA_BUILD_DIR"] = os.path.abspath(build)
    import kestrova_e2e as k
    from slow_paths import Player, SlowPath

    delay, jitter, loss = parse_path(path)
    with k.Bench("network-feel-%s-%d" % (path.replace("/", "loss").replace("+-", "j"), os.getpid())) as bench:
        line = SlowPath(bench, delay, jitter, loss, seed=seed)
        try:
            player = Player(line)
            started = time.monotonic()
            player.play(60 * minutes)
            wire = line.wire()
        finally:
            line.close()
    sent_up, sent_down, shown_up, shown_down = wire.moves()
    pictures = wire.picture_times(player.presses)
    shown = [t for t in pictures if t is not None]
    by_minute = []
    for m in range(int(minutes)):
        some = [t for t, (at, _) in zip(pictures, player.presses) if t is not None and m <= (at - started) / 60 < m + 1]
        by_minute.append(1000 * statistics.median(some) if some else None)
    return {
        "server_fps": wire.server_fps(), "client_fps": wire.client_fps(),
        "thrown_per_minute": wire.thrown_away() / wire.minutes(),
        "moves_lost": sent_up + sent_down - shown_up - shown_down, "moves_sent": sent_up + sent_down,
        "taps_lost": sent_down - shown_down, "taps": player.tapped, "taps_sent": sent_down,
        "median_ms": 1000 * statistics.median(shown) if shown else None,
        "p90_ms": 1000 * statistics.quantiles(shown, n=10)[-1] if len(shown) > 1 else None,
        "by_minute": by_minute,
    }


def row(variant, path, r):
    def ms(v):
        return "-" if v is None else "%.0f" % v
    # Taps counted as the client sent them: on a loaded machine a client
    # frame may stretch over two taps (one move sent) or a tap over two
    # frames (two). That is the client's, not the path's: said apart.
    extra = r["taps_sent"] - r["taps"]
    taps = "%d of %d" % (r["taps_lost"], r["taps_sent"])
    if extra:
        taps += " (%d taps, %d)" % (r["taps"], extra) if extra < 0 else " (%d taps, +%d)" % (r["taps"], extra)
    return "| %s | %s | %.2f | %.2f | %.1f | %d of %d | %s | %s (%s) | %s |" % (
        variant, path, r["server_fps"], r["client_fps"], r["thrown_per_minute"], r["moves_lost"], r["moves_sent"],
        taps, ms(r["median_ms"]), ms(r["p90_ms"]), " ".join(ms(m) for m in r["by_minute"]))


def main():
    parser = argparse.ArgumentParser(description="The client's feel over slow, jittery and lossy paths.")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--minutes", type=float, default=3.0)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--path", action="append", help="DELAY[+-JITTER][/LOSS%%] or none; every path by default")
    parser.add_argument("--variant", action="append", help="NAME=BUILD_DIR, instead of --build-dir")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--one", nargs=3, metavar=("BUILD", "PATH", "OUT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        build, path, out = args.one
        with open(out, "w") as f:
            json.dump(measure(build, path, args.minutes, args.seed), f)
        return 0
    if os.geteuid() != 0:
        print("network_feel: needs root (network namespaces)", file=sys.stderr)
        return 2
    variants = [v.split("=", 1) for v in args.variant] if args.variant else [("this build", args.build_dir)]
    paths = args.path or list(PATHS)
    for path in paths:
        parse_path(path)
    games = [(name, build, path) for path in paths for name, build in variants]
    out_dir = os.path.join(os.path.abspath(variants[-1][1]), "network-feel")
    os.makedirs(out_dir, exist_ok=True)
    running, results = [], {}
    for i, (name, build, path) in enumerate(games):
        out = os.path.join(out_dir, "game%d-%d.json" % (os.getpid(), i))
        while len([p for p in running if p[0].poll() is None]) >= args.jobs:
            time.sleep(1)
        # Each game in a process of its own: the programs it starts die with it.
        proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--minutes", str(args.minutes),
                                 "--seed", str(args.seed), "--one", build, path, out])
        running.append((proc, name, path, out))
    for proc, name, path, out in running:
        if proc.wait() != 0:
            print("network_feel: the game of %s over %s failed" % (name, path), file=sys.stderr)
            continue
        with open(out) as f:
            results[(name, path)] = json.load(f)
    print("%g minutes a path; input to picture in ms, by minute the median of each minute" % args.minutes)
    print()
    print("| build | path (each way) | server fps | client fps | actions thrown away a minute | moves lost | "
          "taps lost | input to picture, median (p90) | by minute |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, build, path in games:
        if (name, path) in results:
            print(row(name, path, results[(name, path)]))
    return 0 if len(results) == len(games) else 1


if __name__ == "__main__":
    sys.exit(main())
