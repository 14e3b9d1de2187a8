#!/usr/bin/env python3
"""Plays a short game between the two built programs under Xvfb and saves a
picture of the server's window mid-rally to docs/screenshot.png.

Usage: tools/screenshot.py
Environment: BUILD, the build folder holding both programs (default build).
Needs Xvfb, xdotool and ImageMagick (tools/install-deps.sh installs them); each
program gets a display of its own, so none is needed here.
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import kestrova_e2e as k  # noqa: E402


def mid_rally(relay):
    """A state worth showing: a point or two played, the ball in the open and
    both paddles off their start rows."""
    lines = relay.states.texts()
    if not lines:
        return False
    state = k.parse_state(lines[-1])
    return (state is not None and state[6] + state[7] >= 2 and 25 <= state[4] <= 75
            and 12 <= state[5] <= 62 and 18 <= state[3] <= 26 and 38 <= state[1] <= 46)


def main():
    argparse.ArgumentParser(usage="tools/screenshot.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    os.environ["KESTROVA_BUILD_DIR"] = os.path.abspath(os.environ.get("BUILD") or os.path.join(ROOT, "build"))
    target = os.path.join(ROOT, "docs", "screenshot.png")
    os.makedirs(os.path.dirname(target), exist_ok=True)

    with k.Bench("screenshot") as bench:
        server, client, relay = k.real_pair(bench)
        server.focus()
        server.display.key_down("space")
        # Each point puts the paddles back; held keys move them off again, so
        # some frame soon after a serve has them apart with the ball between.
        server.display.key_down("Up")
        client.focus()
        client.display.key_down("Down")
        k.wait_until(lambda: mid_rally(relay), 120, "a rally worth showing")
        server.display.key_up("Up")
        client.display.key_up("Down")
        # The window shows the frame it just sent, so the ball is in the open there too.
        picture = server.wait_for_picture(lambda p: p.count_colour(k.YELLOW) == 36, 5, "the ball on screen")
        picture.save_png(target)

        for side in (client, server):
            side.focus()
            side.display.press("Escape")
        server.program.wait(10)
        client.program.wait(20)
    print("saved", target)


if __name__ == "__main__":
    main()
