"""A display's screen read straight from Xvfb's memory (a display started
with framebuffer=True keeps its screen in an XWD file, -fbdir): looking costs
no X request and no process, so a watch can follow every frame a program
draws, even the last one before its window closes, which no capture catches.
Such a display has a black root window, so a closed window leaves black."""

import collections
import mmap
import os
import struct
import threading
import time

from .pictures import Picture

__all__ = ["ScreenMemory", "RegionWatch"]

_HEADER = struct.Struct(">25I")


class ScreenMemory:
    def __init__(self, display, timeout=30.0):
        path = os.path.join(display.framebuffer_dir, "Xvfb_screen0")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb on %s keeps no screen in %s" % (display.name, path))
            time.sleep(0.05)
        with open(path, "rb") as f:
            self._map = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        fields = _HEADER.unpack_from(self._map, 0)
        header_size, bits_per_pixel, self._stride, colours = fields[0], fields[11], fields[12], fields[19]
        if bits_per_pixel != 32 or fields[7] != 0:
            raise RuntimeError("expected 32-bit pixels, least significant byte first")
        self._start = header_size + 12 * colours

    def region(self, box, blank=()):
        """The box's pixels (left, top, right, bottom, on the screen) as raw
        BGRX bytes (X always 0), row after row; the columns in `blank` ((left, right)
        ranges on the screen) read as black."""
        left, top, right, bottom = box
        rows = []
        for y in range(top, bottom):
            at = self._start + y * self._stride + 4 * left
            row = bytearray(self._map[at:at + 4 * (right - left)])
            row[3::4] = bytes(right - left)  # the unused byte: what a window left there varies
            for x0, x1 in blank:
                x0, x1 = max(x0, left), min(x1, right)
                if x0 < x1:
                    row[4 * (x0 - left):4 * (x1 - left)] = bytes(4 * (x1 - x0))
            rows.append(bytes(row))
        return b"".join(rows)

    @staticmethod
    def picture(box, raw):
        """What region gave, as a Picture (to save beside the logs)."""
        rgb = bytearray()
        for i in range(0, len(raw), 4):
            rgb += bytes((raw[i + 2], raw[i + 1], raw[i]))
        return Picture(box[2] - box[0], box[3] - box[1], bytes(rgb))

    def close(self):
        self._map.close()


class RegionWatch:
    """Looks at boxes of the screen every few milliseconds from a thread of its
    own and keeps, for each box, the last content that was not all black
    (what a window showed there last before it closed) and the content it
    showed longest (`usual`). With `black_rows`, a content counts only when
    the box's first rows are black, as the game leaves them above its
    texts: what a closing window leaves behind for a moment does not."""

    def __init__(self, memory, boxes, every=0.003, blank=(), black_rows=0):
        self.memory, self.boxes, self.every, self.blank = memory, boxes, every, blank
        self.black_rows = black_rows
        self.last = [None] * len(boxes)
        self._seen = [collections.Counter() for _ in boxes]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            for i, box in enumerate(self.boxes):
                raw = self.memory.region(box, self.blank)
                if raw.count(0) == len(raw):
                    continue
                top = raw[:4 * (box[2] - box[0]) * self.black_rows]
                if top.count(0) != len(top):
                    continue
                self.last[i] = raw
                self._seen[i][raw] += 1
            time.sleep(self.every)

    @property
    def usual(self):
        return [seen.most_common(1)[0][0] if seen else None for seen in self._seen]

    def stop(self):
        self._stop.set()
        self._thread.join()
