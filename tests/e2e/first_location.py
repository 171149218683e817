"""After the splash the game enters its first location: the lantern room of the
demo is drawn in the window (its wooden door on the left, the grey wall and
the plank floor). A click on the lantern puts its flame out and says so in
the HUD's message band at the top ("The flame is out."). The pointer rubs the
dust off the window's lower pane until the sea shows through it, and
closing the window ends the game cleanly. The next start brings the game
back with the pane clean."""
import os
import shutil
import sys
import tempfile

from strova_e2e import (LANTERN_ROOM, Screen, close_and_wait, enter_game, find_window, keep_shot,
                        move_and_wait_for_pointer, shows_steadily, start_game, wait_for_shot)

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


# The dusty lower pane of the window: rows of points the pointer rubs, and
# points where the sea shows blue once the dust is gone (the gull flies
# higher up).
RUB_POINTS = [(x, y) for y in (549, 599, 649, 699) for x in range(1215, 1560, 50)]
PANE = [(1260, 650), (1340, 690), (1440, 660), (1520, 620)]


def is_sea(rgb):
    r, g, b = rgb
    return b > r + 50


def pane_clean(screen):
    return lambda shot: all(is_sea(screen.pixel(shot, *p)) for p in PANE)


def rub_window(window, screen):
    """Passes the pointer over every point of the pane, each drawn there
    before the next: the game rubbed at each."""
    for point in RUB_POINTS:
        move_and_wait_for_pointer(window, screen, point, f"at {point} over the dusty pane")
    screen.move(1900, 700)


def shows_band(screen):
    # The band is darker than the wall it covers; a tight match tells the two apart.
    return lambda shot: all(abs(a - b) <= 6 for a, b in zip(screen.pixel(shot, *BAND), BAND_COLOUR))


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, state_home = start_game(binary, data_folder)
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
        if shown and not message:
            rub_window(window, screen)
            pane, clean = wait_for_shot(window, pane_clean(screen), 20)
            if not clean:
                message = f"the rubbed pane is still dusty; picture kept in {keep_shot(pane, 'rubbed pane')}"
        status = close_and_wait(game, window)
        if shown and not message and status == 0:
            game, _ = start_game(binary, data_folder, state_home)
            window = enter_game(game)
            pane, clean = wait_for_shot(window, pane_clean(Screen(window)), 20)
            if not clean:
                message = f"the pane is dusty again at the next start; picture kept in " \
                          f"{keep_shot(pane, 'pane at the next start')}"
            status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
        shutil.rmtree(state_home, ignore_errors=True)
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
    print("the first location shows after the splash, the lantern's message shows at the top, the rubbed window "
          "stays clean at the next start; exit status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
