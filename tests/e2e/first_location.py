"""After the splash the game enters its first location: the lantern room of the
demo is drawn in the window (its wooden door on the left, the grey wall and
the plank floor), and closing the window ends the game cleanly."""
import os
import sys
import tempfile

from strova_e2e import close_and_wait, find_window, start_game, wait_for_shot


def is_wood(rgb):
    r, g, b = rgb
    return r > g > b and r - b > 30


def is_wall(rgb):
    r, g, b = rgb
    return 80 < r < 180 and b >= r and b - r < 40


def shows_lantern_room(shot):
    door = shot.pixel(0.161, 0.521)
    wall = shot.pixel(0.342, 0.26)
    floor = shot.pixel(0.488, 0.846)
    return is_wood(door) and is_wall(wall) and is_wood(floor)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    try:
        window = find_window(game)
        shot, shown = wait_for_shot(window, shows_lantern_room)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    if not shown:
        path = os.path.join(tempfile.gettempdir(), "strova-first-location.ppm")
        shot.save_ppm(path)
        print(f"the lantern room never showed: door {shot.pixel(0.161, 0.521)}, wall {shot.pixel(0.342, 0.26)}, "
              f"floor {shot.pixel(0.488, 0.846)}; picture kept in {path}")
        return 1
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print("the first location shows after the splash; exit status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
