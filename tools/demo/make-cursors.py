#!/usr/bin/env python3
"""Draws the demo's 16 pointer cursors as Windows cursor files (standard library only).

  make-cursors.py <out folder>

writes <out>/pointer_00.cur .. pointer_15.cur, 32 by 32, one per pointer
kind: arrows, a pointing hand, a grabbing hand, a magnifier, a gear, arrows
towards the four sides and back, a speech bubble, a cross for "no", a key
and a few plain markers. Most hold a 32-bit bitmap with its transparency
mask; pointer_01 and pointer_09 hold a PNG instead, so both forms the engine
reads are in the demo. Nothing is random: the files come out the same every
time.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
WHITE = (250, 246, 232, 255)
BLACK = (20, 18, 24, 255)
GOLD = (232, 176, 60, 255)
RED = (200, 40, 40, 255)
CLEAR = (0, 0, 0, 0)


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


class Canvas:
    def __init__(self):
        self.pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    def fill(self, test, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if test(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def polygon(self, points, colour=WHITE):
        self.fill(lambda x, y: inside_polygon(x, y, points), colour)

    def disc(self, cx, cy, r, colour=WHITE):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r, width, colour=WHITE):
        self.fill(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2, colour)

    def rect(self, x1, y1, x2, y2, colour=WHITE):
        self.fill(lambda x, y: x1 <= x < x2 and y1 <= y < y2, colour)

    def outline(self):
        """A dark edge around everything drawn, so the shape shows on any scene."""
        drawn = [[p[3] != 0 for p in row] for row in self.pixels]
        for y in range(SIZE):
            for x in range(SIZE):
                if drawn[y][x]:
                    continue
                near = any(0 <= x + dx < SIZE and 0 <= y + dy < SIZE and drawn[y + dy][x + dx]
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    self.pixels[y][x] = BLACK


def arrow(c):
    c.polygon([(1, 1), (1, 23), (7, 18), (11, 27), (15, 25), (11, 17), (19, 17)])


def side_arrow(c, angle):
    base = [(16, 3), (28, 16), (21, 16), (21, 29), (11, 29), (11, 16), (4, 16)]
    turn = math.radians(angle)
    points = [(16 + (x - 16) * math.cos(turn) - (y - 16) * math.sin(turn),
               16 + (x - 16) * math.sin(turn) + (y - 16) * math.cos(turn)) for x, y in base]
    c.polygon(points)


def hand(c, closed=False):
    c.rect(9, 14, 23, 27)
    if closed:
        for i in range(4):
            c.disc(11 + i * 3.6, 14, 2.2)
    else:
        c.rect(10, 2, 14, 16)
        for i in range(3):
            c.rect(14 + i * 3, 8, 17 + i * 3, 16)
    c.rect(5, 15, 10, 19)


def magnifier(c):
    c.ring(12, 12, 8, 3)
    c.polygon([(17, 19), (19, 17), (29, 27), (27, 29)], GOLD)


def gear(c):
    for i in range(8):
        a = i * math.pi / 4
        c.disc(16 + 10 * math.cos(a), 16 + 10 * math.sin(a), 3, GOLD)
    c.disc(16, 16, 9, GOLD)
    c.disc(16, 16, 3.5, CLEAR)


def bubble(c):
    c.disc(16, 13, 11)
    c.polygon([(8, 19), (14, 22), (6, 29)])


def no_entry(c):
    c.ring(16, 16, 12, 4, RED)
    c.polygon([(8, 10), (10, 8), (24, 22), (22, 24)], RED)


def key(c):
    c.ring(9, 9, 6, 3, GOLD)
    c.polygon([(12, 14), (14, 12), (28, 26), (26, 28)], GOLD)
    c.rect(22, 22, 25, 29, GOLD)


def dot(c, colour):
    c.disc(16, 16, 6, colour)


def back_arrow(c):
    c.ring(16, 18, 9, 4)
    c.rect(4, 4, 16, 18, CLEAR)
    c.polygon([(2, 18), (14, 18), (8, 26)])


# (drawing, hot spot) per pointer index.
CURSORS = [
    (arrow, (1, 1)),
    (magnifier, (12, 12)),
    (lambda c: side_arrow(c, 0), (16, 3)),
    (lambda c: side_arrow(c, 90), (28, 16)),
    (lambda c: hand(c), (12, 2)),
    (gear, (16, 16)),
    (lambda c: side_arrow(c, 270), (3, 16)),
    (lambda c: side_arrow(c, 180), (16, 28)),
    (lambda c: hand(c, closed=True), (16, 16)),
    (back_arrow, (8, 26)),
    (bubble, (6, 29)),
    (lambda c: dot(c, WHITE), (16, 16)),
    (key, (9, 9)),
    (lambda c: dot(c, GOLD), (16, 16)),
    (no_entry, (16, 16)),
    (lambda c: dot(c, RED), (16, 16)),
]
PNG_CURSORS = {1, 9}


def bitmap_image(pixels):
    """BITMAPINFOHEADER, 32-bit colour rows and the 1-bit mask, both bottom-up."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            colours += bytes((b, g, r, a))
        bits = 0
        line = bytearray()
        for x, (_, _, _, a) in enumerate(row):
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        mask += line + bytes((4 - len(line) % 4) % 4)
    return header + bytes(colours) + bytes(mask)


def png_image(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def cursor_file(image, hot):
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for index, (draw, hot) in enumerate(CURSORS):
        canvas = Canvas()
        draw(canvas)
        canvas.outline()
        image = png_image(canvas.pixels) if index in PNG_CURSORS else bitmap_image(canvas.pixels)
        with open(os.path.join(out, "pointer_%02d.cur" % index), "wb") as f:
            f.write(cursor_file(image, hot))


if __name__ == "__main__":
    main()
