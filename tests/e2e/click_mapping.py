"""Clicks land on what is drawn, whatever the window's size: the stair door of
the lantern room is clicked where the window shows it, and the stair landing
must follow.

- full screen: the player's default asks for full screen, which Xvfb (no
  window manager) does not carry out: the game keeps its 1024 x 768 window and
  must draw and map the pointer in that window, not in the desktop's size;
- resized: the window is made square under the running game (xdotool
  windowsize), so the picture is letterboxed; a point low on the door is
  clicked there.

Each game opens its window where the previous one stood, so the pointer the
previous case left on the door would rest on it again and light it up (its
hover look), and the lantern room would never show as at rest: every game
starts with the pointer parked in the desktop's corner (start_game)."""
import os
import subprocess
import sys
import tempfile
import time

from play_demo import shows
from strova_e2e import Screen, close_and_wait, find_window, start_game, wait_for_shot

# The door leaf spans x 290..550 and y 640..1160 of the logical screen.
UPPER_DOOR, LOWER_DOOR = (420, 700), (420, 1100)


def wait_for_size(window, width, height, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        screen = Screen(window)
        if (screen.width, screen.height) == (width, height):
            return screen
        time.sleep(0.2)
    raise TimeoutError(f"the window never became {width} x {height}")


def run(binary, data_folder, name, options, resize, door_point):
    game, _ = start_game(binary, data_folder, options=options)
    try:
        window = find_window(game)
        screen = Screen(window)
        awaited = "lantern room"
        shot, shown = wait_for_shot(window, shows(screen, awaited))
        if shown and resize is not None:
            subprocess.run(["xdotool", "windowsize", str(window), str(resize[0]), str(resize[1])], check=True)
            screen = wait_for_size(window, *resize)
            awaited = "lantern room in the resized window"
            shot, shown = wait_for_shot(window, shows(screen, "lantern room"))
        if shown:
            screen.click(*door_point)
            awaited = "stair landing"
            shot, shown = wait_for_shot(window, shows(screen, "stair landing"), timeout=30.0)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    if not shown:
        path = os.path.join(tempfile.gettempdir(), f"strova-click-mapping-{name}.ppm")
        shot.save_ppm(path)
        return f"{name}: the {awaited} never showed; picture kept in {path}"
    if status != 0:
        return f"{name}: game ended with status {status}"
    return None


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    failures = [failure for failure in (
        run(binary, data_folder, "full-screen", None, None, UPPER_DOOR),
        run(binary, data_folder, "resized", "fullscreen=0\n", (700, 700), LOWER_DOOR),
    ) if failure]
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("clicks on the drawn door opened the landing in an unhonoured full screen and in a resized window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
