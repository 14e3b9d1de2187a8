"""Assets missing or corrupt: the game says so on standard output and plays
on without font or sound, and both programs exit 0."""

import os
import time
import unittest

import kestrova_e2e as k
from drill_support import DrillCase

def ball_cell(picture):
    """The cell the ball is drawn in, or None when it is not on the field."""
    pattern, pos = bytes(k.YELLOW), picture.rgb.find(bytes(k.YELLOW))
    while pos >= 0 and pos % 3:
        pos = picture.rgb.find(pattern, pos + 1)
    if pos < 0:
        return None
    return (pos // 3) % picture.width // k.CELL, (pos // 3) // picture.width // k.CELL


class WallTurn:
    """Follows the ball from capture to capture until it has turned at the top
    or bottom wall, where the server plays the hit sound (or tries to): seen
    within a few rows of a wall, then further from it while still travelling
    away from the serve's column (the same rally). A ball served at one row a
    step scores before it gets near either wall; the next serve tries again."""

    NEAR = 9  # rows from the wall; a ball at two rows a step gets this close between captures

    def __init__(self):
        self.closest = None

    def __call__(self, picture):
        cell = ball_cell(picture)
        if cell is None:
            return False
        column, row = cell
        gap = min(row - 1, k.ROWS - 2 - row)
        across = abs(column - k.COLUMNS // 2)
        if self.closest is not None:
            closest_gap, closest_across = self.closest
            if across < closest_across:
                self.closest = None  # a new rally
            elif gap > closest_gap + 2:
                return True
        if gap <= self.NEAR and (self.closest is None or gap < self.closest[0]):
            self.closest = (gap, across)
        return False


def asset_bytes(name):
    with open(os.path.join(k.build_dir(), name), "rb") as f:
        return f.read()


# (case, {asset: bytes, or None when missing}, whether each loads)
CASES = [
    ("truncated_wav_and_text_named_ttf",
     {"hit.wav": lambda: asset_bytes("hit.wav")[:100], "y2k.ttf": lambda: b"this is not a font\n"},
     False, False),
    ("both_missing", {"hit.wav": None, "y2k.ttf": None}, False, False),
    ("empty_wav_and_truncated_ttf",
     {"hit.wav": lambda: b"", "y2k.ttf": lambda: asset_bytes("y2k.ttf")[:2048]}, False, False),
    ("header_only_wav", {"hit.wav": lambda: asset_bytes("hit.wav")[:44]}, None, True),
    ("swapped", {"hit.wav": lambda: asset_bytes("y2k.ttf"), "y2k.ttf": lambda: asset_bytes("hit.wav")},
     False, False),
]


class BrokenAssets(DrillCase):
    def prepare(self, run_dir, assets):
        for name, content in assets.items():
            path = os.path.join(run_dir.path, name)
            os.remove(path)  # the run directory links the good asset
            if content is not None:
                with open(path, "wb") as f:
                    f.write(content())

    def check_output(self, program, sound_loads, font_loads):
        out = program.stdout()
        if sound_loads is False:
            self.assertIn(k.SOUND_LINE, out)
        if font_loads is False:
            self.assertIn(k.FONT_LINE, out)
        else:
            self.assertNotIn(k.FONT_LINE, out)
        if k.SOUND_LINE in out and k.FONT_LINE in out:
            # The ball, and its sound, come before the font.
            self.assertLess(out.index(k.SOUND_LINE), out.index(k.FONT_LINE))

    def side(self, binary, port, assets):
        display = self.bench.display()
        run_dir = self.bench.run_dir(port)
        self.prepare(run_dir, assets)
        return k.side(self.bench, binary, run_dir, display)

    def test_assets(self):
        for case, assets, sound_loads, font_loads in CASES:
            with self.subTest(case):
                port = k.free_port()
                server = self.side(k.SERVER_BINARY, port, assets)
                k.wait_listening(server.program, port)
                client = self.side(k.CLIENT_BINARY, port, assets)
                client.wait_for_picture(k.paddles_at_start, 30, "the client playing")
                # Serve: the hits sound, or try to, from whatever loaded.
                server.focus()
                server.display.key_down("space")
                # Space stays held, so each point is followed by the next serve:
                # about one serve in two turns at a wall, one every 3.5 s, and
                # the game lasts at least ten of them.
                server.wait_for_picture(WallTurn(), 60, "the ball turning at a wall with the broken sound")
                self.assertTrue(server.program.running() and client.program.running(), "both still playing")
                client.focus()
                client.display.press("Escape")
                left_at = time.monotonic()
                self.assertEndsWell(client.program, 5, "the client after Escape")
                self.assertNoticeThenExit(server.program, left_at)
                for side in (server, client):
                    self.check_output(side.program, sound_loads, font_loads)


if __name__ == "__main__":
    unittest.main()
