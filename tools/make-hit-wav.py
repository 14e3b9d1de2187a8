#!/usr/bin/env python3
"""Writes assets/hit.wav: the short blip the ball makes on every bounce.

A 45 ms tone at 880 Hz with a soft square edge and a fast exponential decay,
16-bit mono PCM at 22050 Hz. The output is deterministic, so running this
again gives the committed file byte for byte.

Usage: tools/make-hit-wav.py [FILE]   (default: assets/hit.wav)
Environment: none.
"""
import argparse
import math
import os
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RATE = 22050
SECONDS = 0.045
FREQ = 880.0
VOLUME = 0.6


def samples():
    count = int(RATE * SECONDS)
    for n in range(count):
        t = n / RATE
        # A sine pushed towards a square gives the blip some bite.
        tone = math.tanh(3.0 * math.sin(2.0 * math.pi * FREQ * t)) / math.tanh(3.0)
        attack = min(1.0, n / (RATE * 0.002))
        decay = math.exp(-t / 0.012)
        yield int(round(32767 * VOLUME * tone * attack * decay))


def main(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage="tools/make-hit-wav.py [FILE]", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file", nargs="?", default=os.path.join(ROOT, "assets", "hit.wav"))
    main(parser.parse_args().file)
