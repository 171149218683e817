"""The demo's inventory plays with the mouse: in the lantern room a click on
the brass key picks it up and it flies into the inventory bar (its brass
shows in the bar's first place); with the pointer at the bottom edge the bar
slides in, a click on the key takes it into the pointer, and a click on the
dusty window uses it there: the dust falls away. Closing the window ends the
game cleanly.

The bar's places are 100 units square, 130 apart; the first place's centre
is (284, 1468) of the 2048 x 1536 logical screen."""
import os
import subprocess
import sys
import tempfile
import time

from strova_e2e import Screen, close_and_wait, ending, find_window, game_output, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def is_brass(rgb):
    r, g, b = rgb
    return r > 180 and g > 130 and r - b > 70

KEY_IN_ROOM = (680, 1300)
FIRST_PLACE = (284, 1468)
DUST = (1250, 600)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def at(point, accept):
            return lambda shot: accept(screen.pixel(shot, *point))

        steps = [
            ("the lantern room with the key", None, at(KEY_IN_ROOM, is_brass)),
            ("the key in the bar", KEY_IN_ROOM, at(FIRST_PLACE, is_brass)),
        ]
        shot = None
        for name, click_at, accept in steps:
            if click_at is not None:
                screen.click(*click_at)
            shot, shown = wait_for_shot(window, accept)
            if not shown:
                failure = name
                break
        if failure is None:
            dust_before = screen.pixel(shot, *DUST)
            # The pointer at the bottom edge brings the bar in; then the key
            # is taken and used on the window.
            px, py = screen.to_window(FIRST_PLACE[0], 1530)
            subprocess.run(["xdotool", "mousemove", "--window", str(window), str(px), str(py)], check=True)
            time.sleep(1.5)
            screen.click(*FIRST_PLACE)
            time.sleep(0.5)
            screen.click(1380, 700)
            shot, shown = wait_for_shot(window, lambda s: not near(screen.pixel(s, *DUST), dust_before, 12), 20)
            if not shown:
                failure = f"the dust never fell away: {screen.pixel(shot, *DUST)} was {dust_before}"
        if failure is not None:
            path = os.path.join(tempfile.gettempdir(), "strova-inventory.ppm")
            shot.save_ppm(path)
            failure = f"{failure}; picture kept in {path}\n{game_output(game)}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "picked the key into the bar and used it on the window; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
