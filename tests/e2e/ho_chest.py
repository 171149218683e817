"""The demo's hidden-object scene can be finished with the mouse: from the
lantern room the player goes down to the shore and opens the sea chest, a
hidden-object scene of four objects (places from its scene file). A click on
each finds it; once the last one is struck out from the list the scene
reports its end and the game goes back to the shore; closing the window ends
the game cleanly.

Clicks are injected with xdotool at the elements' places in the game's
2048 x 1536 logical screen; each step waits for the window to show what it
leads to, probing colours of the scenes' own pictures."""
import os
import sys
import tempfile

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


# The objects of data/scenes/lighthouse_chest/ho_chest.scene: their centres.
OBJECTS = [(400, 500), (1500, 400), (700, 1150), (1650, 1100)]
PLACES = {
    "lantern room": [((330, 800), (172, 145, 117)), ((700, 400), (124, 128, 138))],
    "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
    "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
    # The red crab and the white starfish among the chest's things.
    "sea chest": [((700, 1150), (210, 85, 58)), ((1650, 1100), (242, 242, 242))],
}


def shows(screen, place):
    def accept(shot):
        return all(near(screen.pixel(shot, x, y), colour, 30) for (x, y), colour in PLACES[place])
    return accept


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    # Each step: the click that leads on (or none), what then shows.
    steps = [
        (None, "lantern room"),
        ((420, 900), "stair landing"),
        ((1720, 860), "shore"),
        ((1000, 1430), "sea chest"),
    ]
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for click_at, place in steps:
            if click_at is not None:
                screen.click(*click_at)
            shot, shown = wait_for_shot(window, shows(screen, place))
            if not shown:
                path = keep_shot(shot, place)
                probes = {point: screen.pixel(shot, *point) for point, _ in PLACES[place]}
                failure = f"the {place} never showed: {probes}; picture kept in {path}"
                break
        if failure is None:
            # One click on each object; the search ends after the last
            # strike-out and the game goes back to the shore.
            for point in OBJECTS:
                screen.click(*point)
            shot, shown = wait_for_shot(window, shows(screen, "shore"))
            if not shown:
                path = os.path.join(tempfile.gettempdir(), "strova-after-chest.ppm")
                shot.save_ppm(path)
                failure = f"the shore never showed after the search; picture kept in {path}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "opened the sea chest from the shore, found its four objects and was back on the shore; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
