#!/usr/bin/python3
"""Takes the strategy guide's screenshots from the running demo.

  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" /usr/bin/python3 tools/demo/take-guide-screens.py <strova binary>

Starts the game on demo/ in a 1024 by 768 window and walks the way a player
does: the lantern room, the stair landing and its rock pool, the shore with
its shell board and the crossing, the wreck, the boathouse, the drying nets,
the cove with the reef and the dunes, and last the sea chest (which keeps the
player until its search is done). Each place is kept as a 480 by 360 PNG in
demo/data/strategy_guide/screens/ (standard library only) once probes of its
own picture show and hold still, so a slow fade or a dropped click cannot
save one place's picture under another's name. The pointer is moved out of
the window before each picture.
"""
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from strova_e2e import (LANTERN_ROOM, Screen, close_and_wait, find_window, keep_shot,  # noqa: E402
                        shows_steadily, start_game, wait_for_shot)

OUT = os.path.join(ROOT, "demo", "data", "strategy_guide", "screens")
WIDTH, HEIGHT = 480, 360

# Points of each place's own picture (logical 2048 x 1536) and their colours.
STAIRS = [((200, 300), (75, 79, 92)), ((1200, 400), (75, 79, 92))]
POND = [((100, 600), (217, 192, 143)), ((1900, 1000), (217, 192, 143))]
SHORE = [((1000, 150), (240, 178, 122)), ((600, 1000), (230, 226, 218)), ((1500, 1200), (123, 90, 58))]
SHELLS = [((200, 300), (170, 202, 213)), ((300, 1000), (205, 209, 187))]
# The film's sky darkens from start to end and never holds still: its probes
# catch the frames about a second and a half in, the sun still high.
CROSSING = [((200, 150), (180, 116, 82)), ((1800, 1300), (32, 73, 118))]
WRECK = [((200, 300), (58, 42, 28)), ((1000, 800), (42, 30, 20))]
BOATHOUSE = [((400, 200), (58, 42, 28)), ((1200, 1100), (47, 95, 143))]
NETS = [((900, 500), (227, 207, 152)), ((200, 200), (214, 192, 137))]
COVE = [((100, 400), (109, 106, 97)), ((1024, 600), (109, 106, 97))]
REEF = [((100, 1200), (225, 204, 149)), ((1500, 1150), (225, 204, 149))]
DUNES = [((200, 800), (217, 185, 121)), ((1600, 200), (205, 165, 106))]
CHEST = [((100, 700), (123, 90, 58)), ((1024, 300), (123, 90, 58))]

# The walk: the picture's file (None: only passing through), the click that
# leads there (the places of the scene files' elements) and its probes.
WALK = [
    ("lantern_room.png", None, LANTERN_ROOM),
    ("stairs.png", (420, 900), STAIRS),            # the lantern room's door
    ("pool.png", (1480, 1220), POND),              # the landing's puzzle box
    (None, (1780, 700), STAIRS),                   # the pool's ladder
    ("shore.png", (1720, 860), SHORE),             # the landing's arch down
    ("crossing.png", (1374, 770), CROSSING),       # the sea
    (None, None, SHORE),                           # the film ends by itself
    ("shells.png", (910, 1215), SHELLS),           # the shell box
    (None, (1760, 1380), SHORE),                   # the board's Back
    ("wreck.png", (360, 1290), WRECK),             # the wreck
    (None, (1860, 760), SHORE),                    # the hold's ladder
    ("boathouse.png", (940, 1040), BOATHOUSE),     # the boathouse
    (None, (150, 820), SHORE),                     # its door
    ("nets.png", (660, 1250), NETS),               # the heap of net
    (None, (160, 1180), SHORE),                    # the arrow back
    ("cove.png", (1800, 420), COVE),               # the path over the rocks
    ("reef.png", (1300, 1330), REEF),              # the red signpost
    (None, (1880, 1200), COVE),                    # the arrow back
    ("dunes.png", (1650, 1330), DUNES),            # the blue signpost
    (None, (1850, 1200), COVE),                    # the arrow back
    (None, (160, 1180), SHORE),                    # the cove's arrow back
    ("chest.png", (1100, 1335), CHEST),            # the sea chest in the sand
]


def shows_now(screen, probes, tolerance=12):
    """An accept for a moving picture: the probes match in this one shot."""
    def accept(shot):
        return all(all(abs(a - b) <= tolerance for a, b in zip(screen.pixel(shot, *point), colour))
                   for point, colour in probes)
    return accept


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def keep(shot, name):
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            row.extend(shot.pixel((x + 0.5) / WIDTH, (y + 0.5) / HEIGHT))
        rows.append(row)
    write_png(os.path.join(OUT, name), WIDTH, HEIGHT, rows)
    print("kept", name)


def main():
    binary = sys.argv[1]
    os.makedirs(OUT, exist_ok=True)
    game, _ = start_game(binary, os.path.join(ROOT, "demo"))
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for name, click, probes in WALK:
            if click is not None:
                screen.click(*click)
            # Off the window: the game draws no pointer and nothing is hovered.
            subprocess.run(["xdotool", "mousemove", "--window", str(window), str(screen.width + 20),
                            str(screen.height + 20)], check=True)
            accept = shows_now(screen, probes) if probes is CROSSING else shows_steadily(screen, probes)
            shot, shown = wait_for_shot(window, accept)
            if not shown:
                failure = f"the place of {name or 'a step'} after a click at {click} never showed; " \
                          f"picture kept in {keep_shot(shot, 'guide-screens')}"
                break
            if name is not None:
                keep(shot, name)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    if failure:
        print(failure)
        return 1
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
