"""The demo's tide-pool cove is playable with the mouse: from the lantern room
the player goes down the stairs to the shore and follows the rocky path to
the cove, where two boards fill with shells from their top rows. A click on
the shell in the left board's bottom-left cell selects it: the selection ring
shows around it. The right board starts the same on every run (its spawners
drop looping sequences); a drag of the red shell in column 4, row 6 down onto
the green below it lines up three reds in the bottom row, which the board
clears: the shells above fall in, blue, blue and green. Closing the window
ends the game cleanly.

The left board is 8 x 8 cells of 100 units centred on (530, 670) of the
2048 x 1536 logical screen, so cell (c, r) is centred on (180 + 100 c,
320 + 100 r); the ring passes 44 units right of the cell's centre, where the
shell leaves the board's picture showing. The right board is 6 x 8 cells
centred on (1490, 670): cell (c, r) is centred on (1240 + 100 c, 320 + 100 r).
A shell is a triangle with white ribs from its tip: the probes lie 9 units
left of and below a cell's centre, in the shell's colour between two ribs.
The pools' water shows between the shells of two columns, and while the
boards fill no new shell shows above a board's top edge: it slides into its
cell from there, drawn only inside the cell, and the stone rim around the
field stays whole."""
import subprocess
import sys
import time

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


PLACES = {
    "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
    "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
    "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
    # The rock around the pools and the water of the left pool's rim, at
    # full brightness: the scene has faded in and takes the pointer.
    "cove": [((1024, 1300), (109, 106, 97)), ((530, 240), (31, 74, 85))],
    "selection ring": [((224, 1020), (255, 255, 255))],
}


TOLERANCE = {"cove": 6}
WATER = (42, 97, 112)
# Between the left board's first two columns, where no shell comes.
WATER_PROBE = (236, 720)
# The rock's rim above both boards' top edges (at y 270).
ABOVE_THE_BOARDS = [(x, y) for x in range(140, 1790, 20) if not 930 < x < 1190 for y in (230, 250, 264)]
# The stone rim along both boards' top edges, on the rock just above them.
TOP_RIM = [(x, 266) for x in range(140, 1790, 20) if not 930 < x < 1190]
RIM = (154, 163, 157)
SHELLS = {"red": (226, 85, 63), "green": (75, 184, 90), "blue": (58, 123, 224),
          "yellow": (240, 207, 54), "purple": (160, 79, 208)}


def right_cell(column, row):
    return 1240 + 100 * column, 320 + 100 * row


def probe(column, row):
    x, y = right_cell(column, row)
    return x - 9, y + 9


# The right board's start: reds in the bottom row's columns 2 and 3 and in
# column 4 one row up, green in the bottom row's column 4; the top row shows
# the board full, all still.
RIGHT_START = {(2, 7): "red", (3, 7): "red", (4, 6): "red", (4, 7): "green",
               (0, 0): "purple", (4, 0): "red", (5, 0): "green"}
# Once the reds of the bottom row have gone, what fell into their cells.
AFTER_THE_LINE = {(2, 7): "blue", (3, 7): "blue", (4, 7): "green"}


def shell_at(screen, shot, column, row):
    """The shell colour nearest to what the probe of a cell shows, if close."""
    rgb = screen.pixel(shot, *probe(column, row))
    name, colour = min(SHELLS.items(), key=lambda item: sum(abs(a - b) for a, b in zip(rgb, item[1])))
    return name if near(rgb, colour, 40) else None


def drag(screen, start, end, steps=8):
    """A press on start, a steady move to end, a release: one drag. The shell
    does not follow the pointer: the press shows as the selection ring, and
    the move, once it has gone far enough, as the swap; each is waited for
    before the next step, so a busy machine cannot fold the press, the moves
    and the release into one click at the press's place."""
    window = screen.window
    screen.move(*start)
    subprocess.run(["xdotool", "mousedown", "--window", str(window), "1"], check=True)
    # The ring's left side: the pointer is drawn down and right of its tip.
    ring = (start[0] - 45, start[1])
    shot, shown = wait_for_shot(window, lambda s: near(screen.pixel(s, *ring), (255, 255, 255), 40), 30.0)
    if not shown:
        subprocess.run(["xdotool", "mouseup", "--window", str(window), "1"], check=True)
        raise AssertionError(f"no selection ring after the press on {start}: {screen.pixel(shot, *ring)}; "
                             f"picture kept in {keep_shot(shot, 'cove press')}")
    for i in range(1, steps + 1):
        screen.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        # Pacing only: nothing shows until a step has gone far enough to
        # swap, and the moves may reach the game together.
        time.sleep(0.05)
    # The pressed shell has left its cell: its probe (left of and below the
    # cell's middle, away from the pointer now on the neighbour) shows
    # another colour, or water while the shells move.
    left = (start[0] - 9, start[1] + 9)
    pressed = screen.pixel(shot, *left)
    shot, shown = wait_for_shot(window, lambda s: not near(screen.pixel(s, *left), pressed, 30), 30.0)
    subprocess.run(["xdotool", "mouseup", "--window", str(window), "1"], check=True)
    if not shown:
        raise AssertionError(f"the drag to {end} swapped nothing; picture kept in {keep_shot(shot, 'cove drag')}")
    # The game draws its own pointer: out of the way of the probes. No wait
    # for the release: the swap is done, and the board's script has no use
    # for the click a release makes, wherever it is read.
    screen.move(1024, 150)


def is_shell_colour(rgb):
    return max(rgb) - min(rgb) > 100


def shows(screen, place, seen_above=None, rim_covered=None):
    """An accept for wait_for_shot; while the boards fill, the points above
    them where a shell showed are added to seen_above, and the points of
    the top rim that did not show the rim to rim_covered (when given)."""
    seen_above = [] if seen_above is None else seen_above
    rim_covered = [] if rim_covered is None else rim_covered

    def accept(shot):
        if place == "cove filled":
            # Every picture taken while the boards fill: no shell above them,
            # none over the rim.
            seen_above.extend(p for p in ABOVE_THE_BOARDS if is_shell_colour(screen.pixel(shot, *p)))
            rim_covered.extend(p for p in TOP_RIM if not near(screen.pixel(shot, *p), RIM, 30))
            # A shell has come down into the bottom-left cell: the board runs
            # and takes the pointer. The board's water shows beside it.
            colour = screen.pixel(shot, 180, 1030)
            return (not near(colour, WATER, 30) and not near(colour, (0, 0, 0), 30)
                    and near(screen.pixel(shot, *WATER_PROBE), WATER, 30))
        if place == "right board's start":
            return all(shell_at(screen, shot, *cell) == name for cell, name in RIGHT_START.items())
        if place == "line cleared":
            return all(shell_at(screen, shot, *cell) == name for cell, name in AFTER_THE_LINE.items())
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
        ("right board's start", None),
        ("line cleared", lambda: drag(screen, right_cell(4, 6), right_cell(4, 7))),
    ]
    failure = None
    seen_above, rim_covered = [], []
    try:
        window = find_window(game)
        screen = Screen(window)
        for place, action in steps:
            if callable(action):
                action()
            elif action is not None:
                screen.click(*action)
            shot, shown = wait_for_shot(window, shows(screen, place, seen_above, rim_covered))
            if seen_above:
                failure = f"a shell showed above a board's top edge at {sorted(set(seen_above))[:5]}"
                break
            if rim_covered:
                failure = (f"the rim above the boards did not show at {sorted(set(rim_covered))[:5]}; "
                           f"picture kept in {keep_shot(shot, 'cove rim')}")
                break
            if not shown:
                path = keep_shot(shot, place)
                points = [point for point, _ in PLACES.get(place, [])] + [probe(*cell) for cell in RIGHT_START]
                points += [(180, 1030), WATER_PROBE]
                probes = {point: screen.pixel(shot, *point) for point in points}
                failure = f"the {place} never showed: {probes}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "walked down to the cove, saw its boards filled, selected a shell and cleared a line of three by a drag; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
