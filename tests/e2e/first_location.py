"""After the splash the game enters its first location: the lantern room of the
demo is drawn in the window (its wooden door on the left, the grey wall and
the plank floor). A click on the lantern puts its flame out and says so in
the HUD's message band at the top ("The flame is out."), and closing the
window ends the game cleanly."""
import os
import sys
import tempfile

from strova_e2e import (LANTERN_ROOM, Screen, close_and_wait, find_window, keep_shot, shows_steadily, start_game,
                        wait_for_shot)

LANTERN = (900, 1000)
# The message band's backdrop left of its text, where the wall shows without a message.
BAND = (600, 90)
BAND_COLOUR = (39, 42, 55)


def is_wood(rgb):
    r, g, b = rgb
    return r > g > b and r - b > 30


def is_wall(rgb):
    r, g, b = rgb
    return 30 < r < 180 and b >= r and b - r < 40


def shows_lantern_room(shot):
    door = shot.pixel(0.161, 0.521)
    wall = shot.pixel(0.342, 0.26)
    floor = shot.pixel(0.488, 0.846)
    return is_wood(door) and is_wall(wall) and is_wood(floor)


def shows_band(screen):
    # The band is darker than the wall it covers; a tight match tells the two apart.
    return lambda shot: all(abs(a - b) <= 6 for a, b in zip(screen.pixel(shot, *BAND), BAND_COLOUR))


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    message = None
    try:
        window = find_window(game)
        screen = Screen(window)
        # The room at rest (its door and wall in their own colours, still
        # between two pictures): its fade-in, during which clicks are
        # dropped, is over.
        at_rest = shows_steadily(screen, LANTERN_ROOM, tolerance=4)
        shot, shown = wait_for_shot(window, lambda s: at_rest(s) and shows_lantern_room(s))
        if shown:
            screen.click(*LANTERN)
            screen.move(1900, 700)
            band, message = wait_for_shot(window, shows_band(screen), 20)
            if not message:
                message = f"no message band at the top: {screen.pixel(band, *BAND)}; picture kept in " \
                          f"{keep_shot(band, 'lantern-message')}"
            else:
                message = None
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
    if message:
        print(message)
        return 1
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    print("the first location shows after the splash, the lantern's message shows at the top; exit status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
