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

from strova_e2e import Screen, close_and_wait, ending, find_window, game_output, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def is_brass(rgb):
    r, g, b = rgb
    return r > 180 and g > 130 and r - b > 70

KEY_IN_ROOM = (680, 1300)
FIRST_PLACE = (284, 1468)
DUST = (1250, 600)
# Where the dusty window is clicked; a held key is drawn with its ring round
# the pointer, its brass shaft 34 units to the right.
WINDOW = (1380, 700)
HELD_KEY_SHAFT = (34, 4)


def steadily(accept):
    """accept holds in two pictures in a row, the bar's pixels the same in
    both: the bar is not sliding."""
    last = {}

    def both(shot):
        holds = accept(shot)
        found = [shot.pixel(0.1 * i, 0.96) for i in range(10)]
        steady = last.get("found") == found
        last["found"] = found
        return holds and steady
    return both


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def at(point, accept):
            return lambda shot: accept(screen.pixel(shot, *point))

        def click(point):
            return lambda: screen.click(*point)

        def to_bottom_edge():
            px, py = screen.to_window(FIRST_PLACE[0], 1530)
            subprocess.run(["xdotool", "mousemove", "--window", str(window), str(px), str(py)], check=True)

        def take_key():
            screen.click(*FIRST_PLACE)
            screen.move(*WINDOW)

        # The bar shown for the key's flight hides by itself; then the pointer
        # at the bottom edge brings it in, the key is taken and used on the
        # window. Waiting for the bar to hide first keeps the click on the key
        # from meeting a bar still shown from the flight that hides under it.
        held = (WINDOW[0] + HELD_KEY_SHAFT[0], WINDOW[1] + HELD_KEY_SHAFT[1])
        steps = [
            ("the lantern room with the key", None, at(KEY_IN_ROOM, is_brass)),
            ("the key in the bar", click(KEY_IN_ROOM), at(FIRST_PLACE, is_brass)),
            ("the bar hidden after the key's flight", None, steadily(at(FIRST_PLACE, lambda c: not is_brass(c)))),
            ("the bar brought in by the pointer at the bottom edge", to_bottom_edge,
             steadily(at(FIRST_PLACE, is_brass))),
            ("the key held by the pointer over the window", take_key, at(held, is_brass)),
        ]
        shot = None
        for name, act, accept in steps:
            if act is not None:
                act()
            shot, shown = wait_for_shot(window, accept)
            if not shown:
                failure = f"{name} never showed"
                break
        if failure is None:
            dust_before = screen.pixel(shot, *DUST)
            screen.click(*WINDOW)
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
