"""One close of the window ends a small game of its own every time: the
random player's game (fuzz/live_game) with default options (no options file,
so full screen is asked for and, with no window manager, refused: a window),
whose scripts take the path a new player would: the hall hides its lamp and goes
through the portal to the attic, the attic back to the hall, and the hall
opens the drawer's close-up. A few starts on one state folder, each closed
once with the close-up open, every one ending with status 0.
Meant to be run beside a loaded machine too (stress-ng --cpu 8): a close lost
there leaves the game running, which the wait for its end shows."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from strova_e2e import Screen, close_and_wait, ending, find_window, game_output, park_pointer, shows_steadily, \
    wait_or_fail

LIVE_GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "live_game")
HALL, ATTIC, DRAWER = (0x70, 0x90, 0xc0), (0xc0, 0x70, 0x40), (0x40, 0xc0, 0x70)
GAME_XML = """<?xml version="1.0" encoding="utf-8"?>
<Game>
  <GameName>Close Test</GameName>
  <SafeGameName>CloseTest</SafeGameName>
  <GameVersion>0.1</GameVersion>
  <CollectorsEdition>0</CollectorsEdition>
  <ScreenWidth>1024</ScreenWidth>
  <ScreenHeight>768</ScreenHeight>
  <WideScreen>0</WideScreen>
  <WideScreenWidth>1280</WideScreenWidth>
  <HDResolution>0</HDResolution>
  <ShowMousePointer>1</ShowMousePointer>
</Game>
"""
# The hall's first entry hides the lamp and leaves for the attic, whose
# entry comes back; the second entry opens the drawer's close-up.
HALL_PLAY = """on enter {
  if #visits = 1 {
    after 0.5 {
      hide $lamp
      goto attic
    }
  }
  if #visits = 2 {
    after 0.5 {
      goto hall_zz_drawer
    }
  }
}
"""
ATTIC_PLAY = "on enter {\n  after 0.5 {\n    goto hall\n  }\n}\n"


def solid_png(path, rgb):
    """An 8x8 picture of one colour."""
    row = b"\0" + bytes(rgb) * 8
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + \
        struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(row * 8)) + chunk(b"IEND", b""))


def make_game(folder):
    shutil.copytree(LIVE_GAME, folder, dirs_exist_ok=True)
    with open(os.path.join(folder, "game.xml"), "w") as f:
        f.write(GAME_XML)
    data = os.path.join(folder, "data")
    with open(os.path.join(data, "game.cfg"), "w") as f:
        f.write("startup=hall\nscenes.paths.gameplay=fz\nscenes.paths.inventory=inventory/\n")
    # Every scene script includes its folder's fz.txt (the random player's pieces).
    for root, _, files in os.walk(data):
        if any(name.endswith(".script") for name in files) or root == data:
            with open(os.path.join(root, "fz.txt"), "w") as f:
                f.write("fun fz_enter {\n}\n" if root == data else "")
    scenes = os.path.join(data, "scenes")
    with open(os.path.join(scenes, "fz_hall", "fz.txt"), "w") as f:
        f.write(HALL_PLAY)
    with open(os.path.join(scenes, "fz_attic", "fz.txt"), "w") as f:
        f.write(ATTIC_PLAY)
    for picture, colour in ((os.path.join(scenes, "fz_hall", "dot.png"), HALL),
                            (os.path.join(scenes, "fz_attic", "dot.png"), ATTIC),
                            (os.path.join(scenes, "fz_hall", "zz_drawer", "dot.png"), DRAWER)):
        solid_png(picture, colour)


def start(binary, folder, state_home):
    """The game with the player's defaults (no options file) and its messages shown."""
    env = dict(os.environ, XDG_DATA_HOME=state_home, STROVA_MESSAGES="1")
    env.setdefault("LP_NUM_THREADS", "0")  # as start_game: Mesa's worker pool on a loaded machine
    park_pointer()
    log = tempfile.NamedTemporaryFile(prefix="strova-output-", suffix=".txt", delete=False)
    game = subprocess.Popen([binary], cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    game.output_path = log.name
    return game


def close_in_close_up(game):
    """Waits for the drawer's close-up, then closes the window once."""
    window = find_window(game)
    screen = Screen(window, (1024.0, 768.0))
    wait_or_fail(game, window, "drawer's close-up", shows_steadily(screen, [((512, 384), DRAWER)], 12), 90.0)
    return close_and_wait(game, window)


def main():
    binary = sys.argv[1]
    work = tempfile.mkdtemp(prefix="strova-close-")
    folder, state_home = os.path.join(work, "game"), os.path.join(work, "state")
    make_game(folder)
    starts = 4
    failure = None
    try:
        for start_number in range(1, starts + 1):
            game = start(binary, folder, state_home)
            try:
                status = close_in_close_up(game)
            finally:
                if game.poll() is None:
                    game.kill()
            if status != 0:
                failure = f"start {start_number}, closed with the close-up open: the game ended with status {status}\n{game_output(game)}"
                break
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return ending(failure, 0, f"{starts} starts of a small game each ended by one close with the close-up open")


if __name__ == "__main__":
    sys.exit(main())
