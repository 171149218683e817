#!/usr/bin/env python3
"""Makes a bitmap font of the demo from a DejaVu typeface, which Debian ships
(fonts-dejavu-core), with ImageMagick: white glyphs on transparent pages and
the ".ktext" glyph table the engine reads.

Writes under demo/data/texts/: font_<number>.ktext, font_<number>_0.png,
font_<number>_1.png, ... and the character list "characters1" of
Localization.cfg (the same for every font).

The page files follow the engine's "textures.atlas_format" setting of
data/game.cfg: png (the demo's), or dds (DXT5) when the setting is missing.

Usage: tools/demo/make-font.py [png|dds] [pointsize] [font number] [typeface]
The demo's fonts (data/texts/fonts.cfg):
  tools/demo/make-font.py png 32 1 DejaVu-Sans     font 1, also font 2 (an alias)
  tools/demo/make-font.py png 40 3 DejaVu-Serif    font 3, the room titles
"""
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "demo", "data", "texts")
CONVERT = "/usr/bin/convert"
FORMAT = sys.argv[1] if len(sys.argv) > 1 else "png"
POINTSIZE = int(sys.argv[2]) if len(sys.argv) > 2 else 32
FONT_NUMBER = int(sys.argv[3]) if len(sys.argv) > 3 else 1
FONT = sys.argv[4] if len(sys.argv) > 4 else "DejaVu-Sans"
PAGE = 256      # page pictures are PAGE x PAGE
GAP = 2         # transparent pixels between glyph cells, so filtering never bleeds
WRITE = {"png": ["-strip", "-define", "png:exclude-chunks=date,time"],
         "dds": ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0"]}
PREFIX = {"png": "PNG32:", "dds": "DDS:"}

# Printable ASCII, Latin-1 and the punctuation of Windows-1252.
CHARACTERS = [chr(c) for c in range(0x20, 0x7F)]
CHARACTERS += [chr(c) for c in range(0xA0, 0x100) if c != 0xAD]  # no soft hyphen: it draws nothing
CHARACTERS += list("\u20ac\u2013\u2014\u2018\u2019\u201c\u201d\u2026\u2022")

BLANKS = {" ", "\u00a0"}


def im_text(text):
    """ImageMagick reads % and \\ in annotation texts as escapes."""
    return text.replace("\\", "\\\\").replace("%", "%%")


def metrics(text):
    """(advance, x1, x2, ascent, descent) of a text, from ImageMagick's own report."""
    run = subprocess.run([CONVERT, "-debug", "annotate", "xc:", "-font", FONT, "-pointsize", str(POINTSIZE),
                          "-annotate", "0", im_text(text), "null:"], capture_output=True, text=True, check=True)
    for line in run.stderr.splitlines():
        found = re.search(r"ascent: ([-\d.]+); descent: ([-\d.]+);.*bounds: ([-\d.]+),[-\d.]+\s+([-\d.]+),[-\d.]+; "
                          r"origin: ([-\d.]+),", line)
        if found:
            ascent, descent, x1, x2, origin = (float(v) for v in found.groups())
            return origin, x1, x2, ascent, descent
    raise SystemExit("no metrics for %r" % text)


def main():
    if FORMAT not in WRITE:
        raise SystemExit("page format: png or dds")
    os.makedirs(OUT, exist_ok=True)
    _, _, _, ascent, descent = metrics("H")
    line_height = int(round(ascent - descent))
    baseline = int(round(ascent))
    plain_width = metrics("HH")[0]

    # Cells: the advance widened to whatever the glyph draws outside it.
    glyphs = []
    for char in CHARACTERS:
        if char in BLANKS:
            advance = metrics("H" + char + "H")[0] - plain_width
            glyphs.append({"char": char, "advance": int(round(advance)), "left": 0, "width": 0})
            continue
        advance, x1, x2, _, _ = metrics(char)
        left = min(0, int(x1 // 1))
        right = max(int(round(advance)), int(-(-x2 // 1)))
        glyphs.append({"char": char, "advance": int(round(advance)), "left": left, "width": right - left})

    # Rows of cells, pages of rows.
    pages, x, y, page = [[]], 0, 0, 0
    for glyph in glyphs:
        if glyph["width"] == 0:
            glyph.update(page=0, x=0, y=0)
            continue
        if x + glyph["width"] > PAGE:
            x, y = 0, y + line_height + GAP
        if y + line_height > PAGE:
            pages.append([])
            page, x, y = page + 1, 0, 0
        glyph.update(page=page, x=x, y=y)
        pages[page].append(glyph)
        x += glyph["width"] + GAP

    for old in os.listdir(OUT):
        if re.fullmatch(r"font_%d(_\d+\.(png|dds)|\.ktext)" % FONT_NUMBER, old):
            os.remove(os.path.join(OUT, old))

    for number, cells in enumerate(pages):
        args = [CONVERT, "-size", "%dx%d" % (PAGE, PAGE), "xc:none", "-font", FONT, "-pointsize", str(POINTSIZE),
                "-fill", "white"]
        for glyph in cells:
            args += ["-annotate", "+%d+%d" % (glyph["x"] - glyph["left"], glyph["y"] + baseline), im_text(glyph["char"])]
        args += WRITE[FORMAT] + [PREFIX[FORMAT] + os.path.join(OUT, "font_%d_%d.%s" % (FONT_NUMBER, number, FORMAT))]
        subprocess.run(args, check=True)

    lines = ["%%ktext 2 %d %d" % (len(pages), len(glyphs))]
    for glyph in sorted(glyphs, key=lambda g: ord(g["char"])):
        if glyph["width"] == 0:
            x1, y1, x2, y2 = 0, 0, -1, -1  # a blank: nothing to draw
        else:
            x1, y1 = glyph["x"], glyph["y"]
            x2, y2 = x1 + glyph["width"] - 1, y1 + line_height - 1
        lines.append("%d %d %d %d %d %d %d %d %d 0" % (ord(glyph["char"]), x1, y1, x2, y2, glyph["advance"],
                                                        line_height, glyph["page"], glyph["left"]))
    with open(os.path.join(OUT, "font_%d.ktext" % FONT_NUMBER), "w", newline="\n") as table:
        table.write("\n".join(lines) + "\n")

    with open(os.path.join(OUT, "Localization.cfg"), "w", encoding="utf-8", newline="\n") as settings:
        settings.write("characters1=%s\n" % "".join(CHARACTERS))

    print("font %d: %d glyphs on %d pages, line height %d, written under %s"
          % (FONT_NUMBER, len(glyphs), len(pages), line_height, OUT))


if __name__ == "__main__":
    main()
