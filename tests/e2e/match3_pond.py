"""The demo's match-3 pool is playable with the mouse: from the lantern room
the player goes down to the stair landing and opens the puzzle box, which
leads to the rock pool's board, laid out by its script. A drag of the gem in
cell (4,3) down onto its neighbour completes three greens in row 4; the
three go, the gems above fall into their places, and the window shows the
new row; closing the window ends the game cleanly. Before it, once the
tutorial's word has gone, a wrong first swap (the gem in (4,3) dragged right)
is answered in the HUD's message band, and a click on the sand lets go of
the gem. A second game makes the same swap with two quick clicks (each
pressed and released at once, as a tool clicks): one on the gem, one on its
neighbour.

Cells are 140 units in the 2048 x 1536 logical screen, cell (c, r) centred on
(604 + 140 c, 280 + 140 r); the probes read the middle of the gems."""
import os
import subprocess
import sys
import tempfile
import time

from strova_e2e import (Screen, close_and_wait, ending, find_window, keep_shot, move_and_wait_for_pointer, start_game,
                        wait_for_shot)

LOGICAL_WIDTH, LOGICAL_HEIGHT = 2048.0, 1536.0
RED, GREEN, BLUE, YELLOW = (216, 65, 47), (63, 174, 74), (47, 111, 216), (232, 197, 42)


def cell(column, row):
    return 604 + 140 * column, 280 + 140 * row


def window_point(window, x, y):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              capture_output=True, text=True, check=True).stdout
    size = dict(line.split("=") for line in geometry.split())
    return int(x / LOGICAL_WIDTH * int(size["WIDTH"])), int(y / LOGICAL_HEIGHT * int(size["HEIGHT"]))


def move(window, x, y):
    px, py = window_point(window, x, y)
    subprocess.run(["xdotool", "mousemove", "--window", str(window), str(px), str(py)], check=True)


def button(window, down):
    subprocess.run(["xdotool", "mousedown" if down else "mouseup", "--window", str(window), "1"], check=True)


def click(window, x, y):
    move(window, x, y)
    time.sleep(0.3)  # the game sees the pointer arrive before the press
    button(window, True)
    time.sleep(0.15)
    button(window, False)


def press_and_move(window, start, end, steps, what):
    """A press on start, waited for until its selection ring shows, then a
    steady move toward end with the button still down. Returns the picture
    with the ring and the ring's place."""
    move(window, *start)
    button(window, True)
    # The ring's left side, which neither the pointer (drawn down and right
    # of its tip) nor the tutorial's arrow (along the gem's right edge) covers.
    ring = (start[0] - 76, start[1])
    shot, shown = wait_for_shot(window, lambda s: near(at(s, ring), (255, 255, 255), 40), 30.0)
    if not shown:
        button(window, False)
        raise AssertionError(f"no selection ring after the press on {start}: {at(shot, ring)}; picture kept in "
                             f"{keep_shot(shot, what)}")
    for i in range(1, steps + 1):
        move(window, start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        # Pacing only: nothing shows until a step has gone far enough to
        # swap, and the moves may reach the game together.
        time.sleep(0.05)
    return shot, ring


def drag(window, start, end, steps=8):
    """A press on start, a steady move to end, a release: one drag. The gem
    does not follow the pointer: the press shows as the selection ring, and
    the move, once it has gone a fifth of a cell, as the swap; each is
    waited for before the next step, so a busy machine cannot fold the press,
    the moves and the release into one click at the press's place."""
    shot, _ = press_and_move(window, start, end, steps, "pool press")
    # The selected gem has left its cell: its colour is gone left of the
    # cell's middle (the pointer now rests on the neighbour).
    left = (start[0] - 40, start[1])
    selected = at(shot, left)
    shot, shown = wait_for_shot(window, lambda s: not near(at(s, left), selected), 30.0)
    button(window, False)
    if not shown:
        raise AssertionError(f"the drag to {end} swapped nothing; picture kept in {keep_shot(shot, 'pool drag')}")


# The HUD's message band, left of its text, and its colour; sand shows
# there while no message is up.
BAND = (600, 90)
BAND_COLOUR = (39, 42, 55)
SAND = (300, 700)
AWAY = (1900, 300)  # not where the pointer waited before the click


def band_shown(shot):
    return near(at(shot, BAND), BAND_COLOUR, 6)


def wait_or_raise(window, accept, what, timeout=30.0):
    shot, shown = wait_for_shot(window, accept, timeout)
    if not shown:
        raise AssertionError(f"{what}; picture kept in {keep_shot(shot, 'pool wrong swap')}")


def ring_gone(ring):
    """An accept: no selection ring at the point in two pictures in a row
    (the ring is animated)."""
    last = {}

    def accept(shot):
        gone = not near(at(shot, ring), (255, 255, 255), 40)
        steady = gone and last.get("gone", False)
        last["gone"] = gone
        return steady
    return accept


def wrong_swap_answered(window, start, end):
    """With no message up, a drag of a gem the tutorial's arrow joins in
    another direction than the arrow's is answered in the message band;
    then a click on the sand lets go of the gem."""
    wait_or_raise(window, lambda s: not band_shown(s), "the tutorial's word never went", 30.0)
    _, ring = press_and_move(window, start, end, 4, "pool wrong press")
    button(window, False)
    move(window, 1900, 100)
    wait_or_raise(window, band_shown, f"the wrong swap from {start} to {end} was not answered")
    click(window, *SAND)
    # Drawn away from the board, the pointer shows the game has handled the
    # click before the move (a press folded into the move's tick lands off
    # the board too, which also lets go): the next press is a fresh one.
    move_and_wait_for_pointer(window, Screen(window), AWAY, "away from the board after the click on the sand")
    wait_or_raise(window, ring_gone(ring), "the sand did not let go of the gem")


def quick_clicks(window, first, second):
    """Selects a gem with one click and swaps it with a second on its
    neighbour; each press and release arrive together."""
    for point in (first, second):
        move(window, *point)
        time.sleep(0.3)
        subprocess.run(["xdotool", "click", "--window", str(window), "1"], check=True)
        time.sleep(0.3)


def near(rgb, expected, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def at(shot, point):
    return shot.pixel(point[0] / LOGICAL_WIDTH, point[1] / LOGICAL_HEIGHT)


# What each step leads to: points of the logical screen and their colours.
LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
STAIR_LANDING = [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))]
BOARD_BEFORE = [(cell(2, 4), GREEN), (cell(3, 4), GREEN), (cell(4, 3), GREEN), (cell(4, 4), BLUE),
                (cell(0, 7), RED)]
# Row 4 after the match: the yellow and red gems from row 3 fell in, the
# blue one moved up and fell back; (4,3) holds the red gem from (4,2).
BOARD_AFTER = [(cell(2, 4), YELLOW), (cell(3, 4), RED), (cell(4, 4), BLUE), (cell(4, 3), RED),
               (cell(0, 7), RED)]


def shows(probes):
    """The probes match and hold still between two pictures: a screen still
    fading in, where clicks are dropped, is not taken as shown."""
    last = {}

    def accept(shot):
        found = [at(shot, point) for point, _ in probes]
        steady = last.get("found") == found
        last["found"] = found
        return steady and all(near(f, colour) for f, (_, colour) in zip(found, probes))
    return accept


def play(binary, data_folder, swap):
    """One game up to the board and one swap; the first failure, or None."""
    game, _ = start_game(binary, data_folder)
    steps = [
        ("lantern room", LANTERN_ROOM, None),
        ("stair landing", STAIR_LANDING, lambda w: click(w, 420, 900)),
        ("pool board", BOARD_BEFORE, lambda w: click(w, 1480, 1220)),
        ("board after the match", BOARD_AFTER, swap),
    ]
    failure = None
    try:
        window = find_window(game)
        for name, probes, action in steps:
            if action is not None:
                action(window)
                # The game draws its pointer: it waits away from the probes.
                move(window, 1900, 100)
            shot, shown = wait_for_shot(window, shows(probes), timeout=60.0)
            if not shown:
                path = os.path.join(tempfile.gettempdir(), f"strova-{name.replace(' ', '-')}.ppm")
                shot.save_ppm(path)
                found = {point: at(shot, point) for point, _ in probes}
                failure = f"the {name} never showed: {found}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return failure, status


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    def wrong_then_drag(w):
        wrong_swap_answered(w, cell(4, 3), cell(5, 3))
        drag(w, cell(4, 3), cell(4, 4))

    for how, swap in (("a drag", wrong_then_drag),
                      ("two quick clicks", lambda w: quick_clicks(w, cell(4, 3), cell(4, 4)))):
        failure, status = play(binary, data_folder, swap)
        if failure is not None or status != 0:
            return ending(f"swapping by {how}: {failure}" if failure else None, status, "")
    return ending(None, 0, "opened the pool's board, swapped a gem into a match by a drag and by two quick clicks "
                  "and saw the row refilled each time; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
