#!/usr/bin/env python3
"""Writes the demo's skeleton, a seal on the shore (standard library only).

  make-skeleton.py <demo folder>

writes <demo>/data/spine/seal/seal.json (bones, slots, two skins, a mesh, two
animations with a keyed event), seal.atlas and its page seal.png, and the
picture the seal carries, <demo>/data/scenes/lighthouse_shore/fish.png.

Skeleton units are scene units, y up from the seal's resting point; the
attachments are drawn at twice the size of their pictures in the page.
Nothing is random, so the files come out the same every time.
"""
import json
import math
import os
import struct
import sys
import zlib


class Picture:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(max(0, int(cy - ry)), min(self.height, int(cy + ry) + 1)):
            for x in range(max(0, int(cx - rx)), min(self.width, int(cx + rx) + 1)):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.pixels[y][x] = colour

    def rectangle(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y][x] = colour

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


GREY = (120, 128, 140, 255)
DARK = (78, 84, 96, 255)
LIGHT = (168, 176, 188, 255)
SPOT = (92, 70, 60, 255)
BLACK = (16, 16, 20, 255)
RED = (214, 48, 40, 255)
WHITE = (240, 240, 236, 255)

# Regions of the page: name -> (x, y, width, height).
REGIONS = {
    "body": (0, 0, 128, 64),
    "head_grey": (128, 0, 64, 64),
    "head_spotted": (192, 0, 64, 64),
    "flipper": (0, 64, 48, 24),
    "shadow": (48, 64, 128, 24),
    "ball": (176, 64, 48, 48),
}


def draw_page():
    page = Picture(256, 128)
    x, y, w, h = REGIONS["body"]
    page.ellipse(x + 64, y + 34, 62, 28, GREY)
    page.ellipse(x + 70, y + 44, 44, 14, LIGHT)
    for name, spotted in (("head_grey", False), ("head_spotted", True)):
        x, y, w, h = REGIONS[name]
        page.ellipse(x + 32, y + 32, 28, 26, GREY)
        if spotted:
            for sx, sy in ((18, 20), (40, 14), (22, 44)):
                page.ellipse(x + sx, y + sy, 5, 4, SPOT)
        page.ellipse(x + 42, y + 24, 4, 4, BLACK)
        page.ellipse(x + 56, y + 34, 6, 5, BLACK)
        page.rectangle(x + 46, y + 40, x + 62, y + 41, DARK)
    x, y, w, h = REGIONS["flipper"]
    page.ellipse(x + 24, y + 12, 22, 10, DARK)
    x, y, w, h = REGIONS["shadow"]
    page.ellipse(x + 64, y + 12, 62, 10, (0, 0, 0, 90))
    x, y, w, h = REGIONS["ball"]
    page.ellipse(x + 24, y + 24, 22, 22, RED)
    page.rectangle(x + 4, y + 20, x + 44, y + 28, WHITE)
    return page


def draw_fish():
    fish = Picture(80, 40)
    fish.ellipse(34, 20, 28, 12, (232, 168, 40, 255))
    for i in range(18):
        # The tail: a triangle opening to the right.
        fish.rectangle(60 + i, 20 - i // 2 - 2, 61 + i, 20 + i // 2 + 2, (214, 132, 30, 255))
    fish.ellipse(16, 17, 3, 3, BLACK)
    return fish


def atlas_text():
    lines = ["", "seal.png", "size: 256,128", "format: RGBA8888", "filter: Linear,Linear", "repeat: none"]
    for name, (x, y, w, h) in REGIONS.items():
        lines += [name, "  rotate: false", f"  xy: {x}, {y}", f"  size: {w}, {h}", f"  orig: {w}, {h}",
                  "  offset: 0, 0", "  index: -1"]
    return "\n".join(lines) + "\n"


def region(name, width, height, **place):
    attachment = {"width": width, "height": height}
    if name is not None:
        attachment["path"] = name
    attachment.update(place)
    return attachment


def body_mesh():
    # A 3 x 2 grid over the body picture, bent by nothing but its bone.
    xs, ys = (-128, 0, 128), (-64, 64)
    vertices, uvs = [], []
    for row, vy in enumerate(ys):
        for column, vx in enumerate(xs):
            vertices += [vx, vy]
            uvs += [column / 2, 1 - row]
    return {"type": "mesh", "path": "body", "uvs": uvs, "vertices": vertices,
            "triangles": [0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4], "hull": 6}


def key(time, **values):
    values["time"] = time
    return values


def skeleton():
    eased = [0.25, 0, 0.75, 1]
    return {
        "skeleton": {"width": 300, "height": 220},
        "bones": [
            {"name": "root"},
            {"name": "body", "parent": "root", "y": 70},
            {"name": "head", "parent": "body", "x": 100, "y": 60, "rotation": 10},
            {"name": "nose", "parent": "head", "x": 40, "y": 40},
            {"name": "flipper_front", "parent": "body", "x": 40, "y": -50, "rotation": -20},
            {"name": "flipper_back", "parent": "body", "x": -110, "y": -40, "rotation": 200},
        ],
        "slots": [
            {"name": "shadow", "bone": "root", "attachment": "shadow"},
            {"name": "flipper_back", "bone": "flipper_back", "attachment": "flipper"},
            {"name": "body", "bone": "body", "attachment": "body"},
            {"name": "flipper_front", "bone": "flipper_front", "attachment": "flipper"},
            {"name": "head", "bone": "head", "attachment": "head"},
            {"name": "ball", "bone": "nose", "attachment": "ball"},
        ],
        "skins": [
            {"name": "grey", "attachments": {"head": {"head": region("head_grey", 128, 128)}}},
            {"name": "default", "attachments": {
                "shadow": {"shadow": region(None, 256, 48)},
                "flipper_back": {"flipper": region(None, 96, 48, x=30)},
                "body": {"body": body_mesh()},
                "flipper_front": {"flipper": region(None, 96, 48, x=30)},
                "ball": {"ball": region(None, 96, 96, y=40)},
            }},
            {"name": "spotted", "attachments": {"head": {"head": region("head_spotted", 128, 128)}}},
        ],
        "events": {"clap": {"float": 1}},
        "animations": {
            "idle": {
                "bones": {
                    "body": {"translate": [key(0, y=0, curve=eased), key(1, y=8, curve=eased), key(2, y=0)]},
                    "head": {"rotate": [key(0, angle=0, curve=eased), key(1, angle=8, curve=eased),
                                        key(2, angle=0)]},
                    "flipper_front": {"rotate": [key(0, angle=0), key(1, angle=-12), key(2, angle=0)]},
                },
            },
            "clap": {
                "bones": {
                    "flipper_front": {"rotate": [key(0, angle=0), key(0.25, angle=70), key(0.5, angle=0),
                                                 key(0.75, angle=70), key(1, angle=0)]},
                    "head": {"rotate": [key(0, angle=0), key(0.5, angle=-15, curve="stepped"),
                                        key(1, angle=0)]},
                    "body": {"scale": [key(0, x=1, y=1), key(0.5, x=1.05, y=1.05), key(1, x=1, y=1)]},
                },
                "slots": {
                    "head": {"color": [key(0, color="ffffffff"), key(0.5, color="ffd8d8ff"),
                                       key(1, color="ffffffff")]},
                },
                "events": [key(0.25, name="clap"), key(0.75, name="clap", float=2)],
            },
        },
    }


def main():
    demo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "demo")
    folder = os.path.join(demo, "data", "spine", "seal")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seal.json"), "w") as out:
        json.dump(skeleton(), out, indent=1)
        out.write("\n")
    with open(os.path.join(folder, "seal.atlas"), "w") as out:
        out.write(atlas_text())
    draw_page().save(os.path.join(folder, "seal.png"))
    shore = os.path.join(demo, "data", "scenes", "lighthouse_shore")
    os.makedirs(shore, exist_ok=True)
    draw_fish().save(os.path.join(shore, "fish.png"))


if __name__ == "__main__":
    main()
