"""The demo is playable: past the splash the lantern room shows; a click on its
stair door (a "down" portal) takes the player to the stair landing; a click on
the landing's lower arch takes them down to the shore, whose sea beside the
tower matches the waves video's; a click on the
starfish makes it leap up the beach, and its landing sends the crab walking
down to meet it; a click on the boat opens its close-up over the shore; closing the window ends the game cleanly.

Clicks are injected with xdotool at the elements' places in the game's
2048 x 1536 logical screen; each step waits for the window to show what the
step leads to, probing colours of the scenes' own pictures."""
import sys

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


# Each place: points of the logical screen and the colour its pictures show
# there (the stone of the landing and the orange sky of the shore differ
# from everything of the lantern room; the close-up's boards cover the sky).
PLACES = {
    "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
    "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
    "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
    # The waves video's sea above and below its crest line (at x 760), and
    # the still sea of the background in the strip between the tower's
    # slanted edge and the video (at x 696): one sea, no lighter strip.
    "sea beside the tower": [((760, 640), (30, 80, 130)), ((760, 900), (20, 60, 110)),
                             ((696, 640), (30, 80, 130)), ((696, 900), (20, 60, 110))],
    # The orange starfish on the dry sand where its leap ends, the red crab
    # beside it at the end of its walk.
    "starfish and crab on the sand": [((1500, 1440), (228, 133, 85)), ((1660, 1341), (210, 85, 58))],
    "boat close-up": [((700, 300), (123, 90, 58)), ((900, 820), (201, 168, 154))],
}


# Colours told apart more finely than the default tolerance allows.
TOLERANCE = {"sea beside the tower": 10}


def shows(screen, place):
    """Whether a picture of the window shows place where the screen puts it."""
    def accept(shot):
        tolerance = TOLERANCE.get(place, 30)
        return all(near(screen.pixel(shot, x, y), colour, tolerance) for (x, y), colour in PLACES[place])
    return accept


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    steps = [
        ("lantern room", None),
        ("stair landing", (420, 900)),
        ("shore", (1720, 860)),
        ("sea beside the tower", None),
        ("starfish and crab on the sand", (1760, 1390)),
        ("boat close-up", (1320, 1180)),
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
                probes = {point: screen.pixel(shot, *point) for point, _ in PLACES[place]}
                failure = f"the {place} never showed: {probes}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "walked from the lantern room down to the shore, watched the starfish leap and the crab walk, "
          "and opened the boat's close-up; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
