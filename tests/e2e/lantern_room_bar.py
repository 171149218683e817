"""The lantern room's six things in the bar, and the carved box's close-up.
The player takes the box, the key, the rope, the lens and the two halves of
the shell: the bar shows four places and scrolls to the shell (its "2/2"
beside it). Scrolled back by its left arrow, the bar shows the box, the key,
the rope and the lens, and nothing of the shell: not its counter either.

A click on the box in the bar opens its close-up, and each way out closes
it: the close button, Escape, a click beside the box, a click on the box in
the bar again (opening an open close-up closes it), and the box's lid,
which opens and then closes the close-up by itself. The box then shows open
in the close-up, and the close button closes it again. Closing the window
ends the game cleanly.

The bar's places are 100 units square, 130 apart; the first place's centre
is (284, 1468) of the 2048 x 1536 logical screen."""
import subprocess
import sys

from strova_e2e import (LANTERN_ROOM, Screen, close_and_wait, ending, find_window, game_output, keep_shot,
                        shows_steadily, start_game, wait_for_shot)

# Where the things lie in the room, in the order they are taken.
BOX, KEY, ROPE, LENS = (330, 1290), (640, 1300), (950, 1340), (1240, 1250)
SHELL_HALVES = [(1100, 1320), (1760, 1330)]
PLACES = [(284 + 130 * i, 1468) for i in range(4)]
LEFT_ARROW = (130, 1468)
# The bar stays in while the pointer rests on its band, here clear of its
# places and of the counters.
BAND_REST = (1500, 1530)
BOX_BODY, BRASS, COIL, LENS_GLINT = (138, 90, 42), (225, 177, 65), (184, 144, 96), (255, 255, 255)
# In a place: the rope's coil left of its middle; the shell's halves left
# and right of it.
ROPE_SIDE, SHELL_LEFT, SHELL_RIGHT = -30, ((-30, 0), (205, 127, 143)), ((30, 0), (240, 160, 176))
# A counter is drawn in light letters right of its place's bottom corner:
# the fifth place's would lie here, beside the lens.
FIFTH_COUNTER = [(x, y) for x in range(820, 884, 2) for y in range(1494, 1532, 2)]
FOURTH_COUNTER = [(x - 130, y) for x, y in FIFTH_COUNTER]

# The close-up: the box's lid (closed, and open), the dark room beside it,
# the close button's red.
LID, ABOVE_CLOSED_LID, CLOSE, BESIDE = (1024, 480), (1200, 350), (1440, 320), (1800, 700)
CLOSED_BOX = [(LID, (168, 116, 58)), (ABOVE_CLOSED_LID, (14, 14, 17)), ((1400, 320), (138, 58, 42))]
OPEN_BOX = [(LID, (168, 116, 58)), (ABOVE_CLOSED_LID, (168, 116, 58)), ((1400, 320), (138, 58, 42))]
AWAY = (20, 400)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def light(points):
            return lambda shot: any(min(screen.pixel(shot, *p)) > 200 for p in points)

        def near(point, colour, tolerance=30):
            return lambda shot: all(abs(a - b) <= tolerance for a, b in zip(screen.pixel(shot, *point), colour))

        def steady(*accepts):
            """All hold in two pictures in a row with the bar's pixels the
            same: the bar neither slides nor scrolls."""
            last = {}

            def accept(shot):
                found = [screen.pixel(shot, x, 1468) for x in range(150, 1900, 40)]
                still = last.get("found") == found
                last["found"] = found
                return still and all(a(shot) for a in accepts)
            return accept

        def to_band(point=BAND_REST):
            px, py = screen.to_window(*point)
            subprocess.run(["xdotool", "mousemove", "--window", str(window), str(px), str(py)], check=True)

        def bar_click(point):
            """Brings the bar in with the pointer on its band, waits until it
            holds still, then clicks its place."""
            def act():
                to_band((point[0], 1530))
                shot, shown = wait_for_shot(window, steady(near(PLACES[0], BOX_BODY)), 30)
                if not shown:
                    raise AssertionError(f"the bar never came in; picture kept in {keep_shot(shot, 'bar')}")
                screen.click(*point)
                screen.move(*AWAY)
            return act

        def click(point):
            def act():
                screen.click(*point)
                screen.move(*AWAY)
            return act

        def scroll_back():
            # The pointer stays on the band: the bar stays in.
            screen.click(*LEFT_ARROW)
            to_band()

        def escape():
            subprocess.run(["xdotool", "key", "--window", str(window), "Escape"], check=True)

        room = shows_steadily(screen, LANTERN_ROOM)
        closed_box, open_box = shows_steadily(screen, CLOSED_BOX), shows_steadily(screen, OPEN_BOX)

        def in_place(place, offset, colour):
            return near((PLACES[place][0] + offset[0], PLACES[place][1] + offset[1]), colour)

        def either(*accepts):
            return lambda shot: any(a(shot) for a in accepts)

        # A thing flying into the bar holds the game's input until it lands:
        # each is taken once the one before shows in its place. The fifth
        # scrolls the bar, the shell showing in the fourth place.
        shell_left, shell_right = in_place(3, *SHELL_LEFT), in_place(3, *SHELL_RIGHT)
        steps = [
            ("the lantern room", None, room),
            ("the box in the bar", click(BOX), steady(in_place(0, (0, 0), BOX_BODY))),
            ("the key in the bar", click(KEY), steady(in_place(1, (0, 0), BRASS))),
            ("the rope in the bar", click(ROPE), steady(in_place(2, (ROPE_SIDE, 0), COIL))),
            ("the lens in the bar", click(LENS), steady(in_place(3, (0, 0), LENS_GLINT))),
            ("half the shell in the bar's fourth place", click(SHELL_HALVES[0]),
             steady(either(shell_left, shell_right))),
            ("the whole shell there with its 2/2", click(SHELL_HALVES[1]),
             steady(shell_left, shell_right, light(FOURTH_COUNTER))),
            ("the first four things, and no counter beside the lens", scroll_back,
             steady(in_place(0, (0, 0), BOX_BODY), in_place(1, (0, 0), BRASS), in_place(3, (0, 0), LENS_GLINT),
                    lambda shot: not light(FIFTH_COUNTER)(shot))),
            ("the box's close-up", bar_click(PLACES[0]), closed_box),
            ("the room, the close-up closed by its button", click(CLOSE), room),
            ("the box's close-up again", bar_click(PLACES[0]), closed_box),
            ("the room, the close-up closed by Escape", escape, room),
            ("the box's close-up once more", bar_click(PLACES[0]), closed_box),
            ("the room, the close-up closed by a click beside the box", click(BESIDE), room),
            ("the box's close-up a fourth time", bar_click(PLACES[0]), closed_box),
            ("the room, the close-up closed by the box in the bar", bar_click(PLACES[0]), room),
            ("the box's close-up a fifth time", bar_click(PLACES[0]), closed_box),
            ("the room, the close-up closed by itself once the lid opened", click(LID), room),
            ("the open box in its close-up", bar_click(PLACES[0]), open_box),
            ("the room, the open box's close-up closed by its button", click(CLOSE), room),
        ]
        for name, act, accept in steps:
            if act is not None:
                act()
            shot, shown = wait_for_shot(window, accept, 60)
            if not shown:
                failure = f"{name} never showed; picture kept in {keep_shot(shot, 'lantern-room-bar')}\n" \
                          f"{game_output(game)}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "took the room's six things, saw the bar's counters only beside their things, "
                  "and closed the box's close-up by its button, Escape, a click beside it, the box in the bar and its lid; "
                  "exit status 0")


if __name__ == "__main__":
    sys.exit(main())
