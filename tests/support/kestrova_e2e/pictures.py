"""A window's pixels, and how they differ from the field as the game draws it."""

import subprocess

from .constants import (BLACK, CELL, CLIENT_SCORE_BOX, COLUMNS, CYAN, GREEN, HEIGHT, MESSAGE_BOX, RED, ROWS,
                        SERVER_SCORE_BOX, WIDTH, YELLOW)

__all__ = ["Picture", "border_cells", "cells_under", "paddle_cells", "TEXT_BOXES", "field_problems",
           "white_outside_texts"]


def _ppm_tokens(data, count):
    tokens, pos = [], 0
    while len(tokens) < count:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(data[start:pos])
    return tokens, pos + 1  # one whitespace byte ends the header


class Picture:
    """A window's pixels as 8-bit RGB."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        (magic, width, height, maxval), start = _ppm_tokens(data, 4)
        if magic != b"P6" or int(maxval) != 255:
            raise ValueError("expected an 8-bit binary PPM, got %r maxval %r" % (magic, maxval))
        width, height = int(width), int(height)
        rgb = data[start:start + width * height * 3]
        if len(rgb) != width * height * 3:
            raise ValueError("PPM is cut short")
        return cls(width, height, rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def cell(self, column, row):
        """The colour of the cell's 6x6 inset when the cell is drawn as the game
        draws one (black 8x8 frame, uniform inset), else None."""
        left, top = column * CELL, row * CELL
        colour = self.pixel(left + 1, top + 1)
        for y in range(top, top + CELL):
            for x in range(left, left + CELL):
                inner = left < x < left + CELL - 1 and top < y < top + CELL - 1
                if self.pixel(x, y) != (colour if inner else BLACK):
                    return None
        return colour

    def is_cell(self, column, row, colour):
        return self.cell(column, row) == tuple(colour)

    def count(self, match, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        n = 0
        for y in range(top, bottom):
            row = self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]
            for i in range(0, len(row), 3):
                if match(row[i], row[i + 1], row[i + 2]):
                    n += 1
        return n

    def count_colour(self, colour, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        pattern, n, pos = bytes(colour), 0, self.rgb.find(bytes(colour))
        while pos >= 0:
            if pos % 3 == 0:
                x, y = (pos // 3) % self.width, (pos // 3) // self.width
                if left <= x < right and top <= y < bottom:
                    n += 1
            pos = self.rgb.find(pattern, pos + 1)
        return n

    @staticmethod
    def _is_white(r, g, b):
        # Text is antialiased white on black: any light grey counts.
        return r >= 128 and g >= 128 and b >= 128 and max(r, g, b) - min(r, g, b) < 32

    def white_rows(self, box):
        """For each pixel row of the box, the (first, last) column holding text, or None."""
        left, top, right, bottom = box
        rows = []
        for y in range(top, bottom):
            xs = [x for x in range(left, right) if self._is_white(*self.pixel(x, y))]
            rows.append((xs[0], xs[-1]) if xs else None)
        return rows

    def text_lines(self, box):
        """The lines of text inside the box, top to bottom, as boxes
        (left, top, right, bottom) around their white pixels. Rows without white
        pixels separate lines; gaps of a few rows inside a line's glyphs do not
        occur with this font at these sizes."""
        lines, current = [], None
        top = box[1]
        for i, span in enumerate(self.white_rows(box) + [None]):
            y = top + i
            if span is None:
                if current is not None:
                    lines.append(tuple(current))
                    current = None
            elif current is None:
                current = [span[0], y, span[1] + 1, y + 1]
            else:
                current = [min(current[0], span[0]), current[1], max(current[2], span[1] + 1), y + 1]
        return lines

    def count_white(self, box=None):
        return self.count(self._is_white, box)

    def region(self, box):
        left, top, right, bottom = box
        return b"".join(self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]
                        for y in range(top, bottom))

    def save_png(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", "png:" + path], input=header + self.rgb, check=True)


def border_cells():
    cells = set()
    for column in range(COLUMNS):
        cells.add((column, 0))
        cells.add((column, ROWS - 1))
    for row in range(ROWS):
        cells.add((0, row))
        cells.add((COLUMNS - 1, row))
    return sorted(cells)


def cells_under(box):
    left, top, right, bottom = box
    return {(c, r) for c in range(left // CELL, (right - 1) // CELL + 1)
            for r in range(top // CELL, (bottom - 1) // CELL + 1)}


def paddle_cells(column, top_row):
    return [(column, top_row + i) for i in range(12)]


TEXT_BOXES = (CLIENT_SCORE_BOX, SERVER_SCORE_BOX, MESSAGE_BOX)


def field_problems(picture, client_pad=None, server_pad=None, ball=None):
    """How the picture differs from the field as the game draws it: every
    border cell red, the pieces given (column, top row / cell) in their colours
    and no pixel of a piece colour anywhere else. Without pieces, none may show."""
    problems = []
    if (picture.width, picture.height) != (WIDTH, HEIGHT):
        return ["picture is %dx%d" % (picture.width, picture.height)]
    under_text = set()
    for box in TEXT_BOXES[:2]:
        under_text |= cells_under(box)
    for cell in border_cells():
        if cell not in under_text and not picture.is_cell(*cell, RED):
            problems.append("border cell %s looks %s" % (cell, picture.cell(*cell)))
    expected = {}
    if client_pad is not None:
        expected.update({c: CYAN for c in paddle_cells(*client_pad)})
    if server_pad is not None:
        expected.update({c: GREEN for c in paddle_cells(*server_pad)})
    if ball is not None:
        expected[tuple(ball)] = YELLOW
    for cell, colour in sorted(expected.items()):
        if not picture.is_cell(*cell, colour):
            problems.append("cell %s looks %s, expected %s" % (cell, picture.cell(*cell), colour))
    for colour in (CYAN, GREEN, YELLOW):
        want = 36 * sum(1 for c in expected.values() if c == colour)
        got = picture.count_colour(colour)
        if got != want:
            problems.append("%d pixels of %s, expected %d" % (got, colour, want))
    return problems


def white_outside_texts(picture):
    return picture.count_white() - sum(picture.count_white(box) for box in TEXT_BOXES)
