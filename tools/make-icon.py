#!/usr/bin/env python3
"""Writes the menu icon: a small Kestrova field in the game's own colours.

An 8 x 8 grid of cells drawn the way the game draws its cells (a black frame
around a coloured square): the red border, the client's cyan paddle on the
left, the server's green paddle on the right and the yellow ball between them.
Writes into packaging/icons:

- kestrova.svg and PNGs at 48 and 128 pixels, the menu's icon;
- kestrova.ico at 32 and 48 pixels, the icon of the Windows programs;
- kestrova-48.rgba, the 48-pixel drawing as bare RGBA bytes, row by row: the
  programs' window icon, built into them.

The output is deterministic, so running this again gives the committed files
byte for byte.

Usage: tools/make-icon.py [OUTDIR]   (default: packaging/icons)
Environment: none.
"""
import argparse
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GRID = 8
BLACK = (0, 0, 0)
RED = (255, 0, 0)
CYAN = (0, 255, 255)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)


def cells():
    """(column, row) -> colour of every cell that is not bare field."""
    field = {}
    for i in range(GRID):
        for cell in ((i, 0), (i, GRID - 1), (0, i), (GRID - 1, i)):
            field[cell] = RED
    for row in (2, 3, 4):
        field[(1, row)] = CYAN
    for row in (3, 4, 5):
        field[(GRID - 2, row)] = GREEN
    field[(4, 3)] = YELLOW
    return field


def svg():
    # 6 units a cell, as at 48 pixels: a 1-unit black frame, a 4-unit square.
    size = GRID * 6
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (size, size, size, size),
             '<rect width="%d" height="%d" fill="#000000"/>' % (size, size)]
    for (column, row), colour in sorted(cells().items()):
        parts.append('<rect x="%d" y="%d" width="4" height="4" fill="#%02x%02x%02x"/>'
                     % ((column * 6 + 1, row * 6 + 1) + colour))
    parts.append("</svg>")
    return ("\n".join(parts) + "\n").encode()


def pixels(pixels_per_cell):
    """The drawing at this many pixels a cell: rows of (red, green, blue)."""
    size = GRID * pixels_per_cell
    inset = max(1, pixels_per_cell // 6)
    field = cells()
    picture = []
    for y in range(size):
        row = []
        for x in range(size):
            column, cell_row = x // pixels_per_cell, y // pixels_per_cell
            cx, cy = x % pixels_per_cell, y % pixels_per_cell
            inside = inset <= cx < pixels_per_cell - inset and inset <= cy < pixels_per_cell - inset
            row.append(field.get((column, cell_row), BLACK) if inside else BLACK)
        picture.append(row)
    return picture


def rgba(pixels_per_cell):
    """The drawing as RGBA bytes, top row first, every pixel opaque."""
    return b"".join(bytes(colour) + b"\xff" for row in pixels(pixels_per_cell) for colour in row)


def ico(cell_sizes):
    """A Windows icon holding the drawing at each of these pixels a cell, as
    32-bit bitmaps (BGRA rows from the bottom up, then an all-opaque mask)."""
    images = []
    for pixels_per_cell in cell_sizes:
        picture = pixels(pixels_per_cell)
        size = len(picture)
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
        colours = b"".join(bytes((b, g, r, 255)) for row in reversed(picture) for (r, g, b) in row)
        mask = b"\0" * (((size + 31) // 32) * 4 * size)
        images.append((size, header + colours + mask))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def png(pixels_per_cell):
    size = GRID * pixels_per_cell
    rows = [b"\0" + b"".join(bytes(colour) for colour in row)  # filter type: none
            for row in pixels(pixels_per_cell)]

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "kestrova.svg"), "wb") as f:
        f.write(svg())
    for pixels_per_cell in (6, 16):
        size = GRID * pixels_per_cell
        with open(os.path.join(out_dir, "kestrova-%d.png" % size), "wb") as f:
            f.write(png(pixels_per_cell))
    with open(os.path.join(out_dir, "kestrova.ico"), "wb") as f:
        f.write(ico((4, 6)))
    with open(os.path.join(out_dir, "kestrova-48.rgba"), "wb") as f:
        f.write(rgba(6))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage="tools/make-icon.py [OUTDIR]", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir", nargs="?", default=os.path.join(ROOT, "packaging", "icons"))
    main(parser.parse_args().outdir)
