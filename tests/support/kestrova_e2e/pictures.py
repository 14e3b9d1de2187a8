"""A window's pixels, and how they differ from the field as the game draws it."""

import collections
import subprocess

from .constants import (BLACK, CELL, CLIENT_SCORE_BOX, COLUMNS, CYAN, GREEN, HEIGHT, MESSAGE_BOX, RED, ROWS,
                        SERVER_SCORE_BOX, WIDTH, YELLOW)

__all__ = ["Picture", "border_cells", "cells_under", "paddle_cells", "TEXT_BOXES", "field_problems",
           "white_outside_texts", "FieldLayout", "field_layout", "layout_problems"]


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


# The field drawn scaled in a larger window: its box (left, top, right, bottom;
# right and bottom exclusive) and the pitch of its cells across and down, in
# pixels, with how many border cells were found each way.
FieldLayout = collections.namedtuple("FieldLayout", "box pitch_across pitch_down cells_across cells_down")


def _red_runs(picture, fixed, along_rows):
    """The runs of red pixels along row `fixed` (or down column `fixed`), as
    (first, last + 1)."""
    runs, start = [], None
    length = picture.width if along_rows else picture.height
    for i in range(length + 1):
        red = i < length and (picture.pixel(i, fixed) if along_rows else picture.pixel(fixed, i)) == RED
        if red and start is None:
            start = i
        elif not red and start is not None:
            runs.append((start, i))
            start = None
    return runs


def _first_red_row(picture):
    red, stride = bytes(RED), picture.width * 3
    for y in range(picture.height):
        pos = picture.rgb.find(red, y * stride, (y + 1) * stride)
        while pos >= 0:
            if pos % 3 == 0:
                return y
            pos = picture.rgb.find(red, pos + 1, (y + 1) * stride)
    return None


def field_layout(picture):
    """Where the field lies in the picture, read off its border: the red insets
    of the top row's cells across and of the left column's cells down, each
    inset one frame pixel (an eighth of the pitch) inside its cell. None when
    no border shows."""
    top = _first_red_row(picture)
    if top is None:
        return None
    across = _red_runs(picture, top + 1, True)
    if len(across) < 2:
        return None
    down = _red_runs(picture, across[0][0] + 1, False)
    if len(down) < 2:
        return None
    pitch_across = (across[-1][0] - across[0][0]) / (len(across) - 1)
    pitch_down = (down[-1][0] - down[0][0]) / (len(down) - 1)
    frame_across, frame_down = pitch_across / CELL, pitch_down / CELL
    box = (round(across[0][0] - frame_across), round(down[0][0] - frame_down),
           round(across[-1][1] + frame_across), round(down[-1][1] + frame_down))
    return FieldLayout(box, pitch_across, pitch_down, len(across), len(down))


def _rows_lit(picture, box):
    """How many pixel rows of the box hold a pixel that is not black."""
    left, top, right, bottom = box
    if left >= right:
        return 0
    return sum(1 for y in range(top, bottom)
               if picture.rgb[(y * picture.width + left) * 3:(y * picture.width + right) * 3].strip(b"\0"))


def layout_problems(picture):
    """How a window larger than the field fails to show it as it should: the
    whole field, its cells square, scaled to fill the window one way and
    centred the other, with black bars beside it."""
    layout = field_layout(picture)
    if layout is None:
        return ["no border found"]
    problems = []
    if (layout.cells_across, layout.cells_down) != (COLUMNS, ROWS):
        problems.append("%d x %d border cells, not %d x %d" % (layout.cells_across, layout.cells_down, COLUMNS, ROWS))
    if abs(layout.pitch_across - layout.pitch_down) > 0.01 * layout.pitch_down:
        problems.append("cells %.2f px across and %.2f px down" % (layout.pitch_across, layout.pitch_down))
    left, top, right, bottom = layout.box
    w, h = picture.width, picture.height
    bars = (left, w - right, top, h - bottom)
    if abs(bars[0] - bars[1]) > 2 or abs(bars[2] - bars[3]) > 2:
        problems.append("not centred: bars of %d, %d, %d and %d px (left, right, top, bottom)" % bars)
    if min(bars[0] + bars[1], bars[2] + bars[3]) > 2:
        problems.append("does not fill the window either way: bars of %d, %d, %d and %d px" % bars)
    # A pixel of leeway around the box, which is read to the nearest pixel.
    beside = [(0, 0, w, max(0, top - 1)), (0, min(h, bottom + 1), w, h),
              (0, 0, max(0, left - 1), h), (min(w, right + 1), 0, w, h)]
    lit = sum(_rows_lit(picture, box) for box in beside)
    if lit:
        problems.append("pixels not black beside the field, in %d rows of the bars" % lit)
    return problems
