#!/usr/bin/python3
"""Takes the strategy guide's screenshots from the running demo.

  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 tools/demo/take-guide-screens.py <strova binary>

Starts the game on demo/ in a 1024 by 768 window, walks the way a player does
(the lantern room, down to the stair landing, out to the shore, back and into
the rock pool) and keeps a 480 by 360 picture of each place in
demo/data/strategy_guide/screens/ as PNG (standard library only). The walk
waits a fixed time after each click for the scene's fade to end: this is a
tool, not a test.
"""
import os
import struct
import sys
import time
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from strova_e2e import Screen, WindowShot, close_and_wait, find_window, start_game, wait_for_shot  # noqa: E402

OUT = os.path.join(ROOT, "demo", "data", "strategy_guide", "screens")
WIDTH, HEIGHT = 480, 360
SETTLE = 3.0  # seconds for a scene's fade to end
# Two points of the lantern room and their colours: the splash is over.
LANTERN_ROOM = [((330, 800), (172, 145, 117)), ((700, 400), (124, 128, 138))]


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def keep(window, name):
    shot = WindowShot(window)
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
    try:
        window = find_window(game)
        screen = Screen(window)

        def in_lantern_room(shot):
            return all(all(abs(a - b) <= 30 for a, b in zip(screen.pixel(shot, *point), colour))
                       for point, colour in LANTERN_ROOM)

        if not wait_for_shot(window, in_lantern_room)[1]:
            print("the lantern room never showed")
            return 1
        time.sleep(SETTLE)
        walk = [
            ("lantern_room.png", None),
            ("stairs.png", (420, 900)),     # the lantern room's door
            ("shore.png", (1720, 860)),     # the landing's arch
            (None, (380, 920)),             # back up from the shore
            ("pool.png", (1480, 1220)),     # the puzzle box on the landing
        ]
        for name, click in walk:
            if click is not None:
                screen.click(*click)
                time.sleep(SETTLE)
            if name is not None:
                keep(window, name)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
