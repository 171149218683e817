"""The demo's tide-pool cove is playable with the mouse: from the lantern room
the player goes down the stairs to the shore and follows the rocky path to
the cove, where two boards fill with shells from their top rows. A click on
the shell in the left board's bottom-left cell selects it: the selection ring
shows around it. Closing the window ends the game cleanly.

The left board is 8 x 8 cells of 100 units centred on (530, 670) of the
2048 x 1536 logical screen, so cell (c, r) is centred on (180 + 100 c,
320 + 100 r); the ring passes 44 units right of the cell's centre, where the
shell leaves the board's picture showing."""
import sys

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


PLACES = {
    "lantern room": [((330, 800), (172, 145, 117)), ((700, 400), (124, 128, 138))],
    "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
    "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
    # The rock around the pools and the water of the left pool's rim, at
    # full brightness: the scene has faded in and takes the pointer.
    "cove": [((1024, 1300), (109, 106, 97)), ((530, 240), (31, 74, 85))],
    "selection ring": [((224, 1020), (255, 255, 255))],
}


TOLERANCE = {"cove": 6}
BOARD_GREY = (154, 163, 157)


def shows(screen, place):
    def accept(shot):
        if place == "cove filled":
            # A shell has come down into the bottom-left cell: the board runs
            # and takes the pointer.
            colour = screen.pixel(shot, 180, 1030)
            return not near(colour, BOARD_GREY, 30) and not near(colour, (0, 0, 0), 30)
        tolerance = TOLERANCE.get(place, 40)
        return all(near(screen.pixel(shot, x, y), colour, tolerance) for (x, y), colour in PLACES[place])
    return accept


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    steps = [
        ("lantern room", None),
        ("stair landing", (420, 900)),
        ("shore", (1720, 860)),
        ("cove", (1800, 420)),
        ("cove filled", None),
        ("selection ring", (180, 1020)),
    ]
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for place, click_at in steps:
            if click_at is not None:
                screen.click(*click_at)
            shot, shown = wait_for_shot(window, shows(screen, place))
            if not shown:
                path = keep_shot(shot, place)
                probes = {point: screen.pixel(shot, *point) for point, _ in PLACES.get(place, [])}
                failure = f"the {place} never showed: {probes}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "walked down to the cove, saw its boards filled and selected a shell; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
