"""The wreck's hold on the shore is a hidden-object search that can be
finished: from the lantern room the player goes down to the shore and into
the wreck. Its sea chest opens a tile board whose own Hint button rings a
tile, and Back closes it: the ring goes with the board. Its list names the ring, the bottle, the
compass and the anchor, one name in each of its four slots; the hint button rings one of them,
and the ring goes as that one is found; a click on each finds it, and the last find leads back
to the shore. Closing the window ends the game cleanly.

Places are read from the scene files (as the chest's walk does); each step
waits for the window to show what it leads to."""
import os
import sys

from ho_chest import element_places
from mahjong_shells import leftmost_face, ring_gone, ring_points, ring_set
from strova_e2e import (Screen, close_and_wait, ending, find_window, keep_shot, shows_steadily, start_game,
                        wait_for_shot)

AWAY = (20, 300)
HINT_BUTTON = (1918, 1340)
# The chest's tile board: its own Hint and Back buttons.
BOARD_HINT, BOARD_BACK = (1760, 1260), (1760, 1380)
RING_RADIUS = 54
OBJECTS = ("ho_ring", "ho_bottle", "ho_compass", "ho_anchor")
# The list's slots (game.cfg: 420 by 50 around (1024, 1460)): two columns of
# two rows for four names, each drawn about its slot's centre.
LIST_SLOTS = [(814, 1435), (1234, 1435), (814, 1485), (1234, 1485)]


def named_slots(screen, shot):
    """The slots of the list in which some pale text shows."""
    def has_text(cx, cy):
        return any(min(screen.pixel(shot, cx + dx, cy + dy)) > 160
                   for dx in range(-60, 61, 3) for dy in range(-22, 23, 3))
    return [slot for slot in LIST_SLOTS if has_text(*slot)]


def is_ring(rgb):
    r, g, b = rgb
    return r > 215 and g > 200 and b < 190 and r - b > 60


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    scenes = os.path.join(data_folder, "data", "scenes")
    wreck = element_places(os.path.join(scenes, "lighthouse_wreck", "ho_wreck.scene"))
    shore = element_places(os.path.join(scenes, "lighthouse_shore", "shore.scene"))
    places = {
        "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
        "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
        "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
        # The green bottle, the grey compass and the sea chest in the dark hold.
        "hold": [(wreck["ho_bottle"], (74, 122, 58)), (wreck["ho_compass"], (74, 74, 74)),
                 (wreck["sea_chest"], (184, 134, 42))],
    }
    failure, status = None, 1
    game, _ = start_game(binary, data_folder)
    try:
        window = find_window(game)
        screen = Screen(window)

        def shows(place):
            return shows_steadily(screen, places[place])

        def board_shown(shot):
            # The board fades in: its tiles count once they hold still.
            face = leftmost_face(screen, shot)
            steady = face is not None and face == board.get("face")
            board["face"] = face
            return steady

        def board_ringed(shot):
            return ring_points(screen, shot) >= len(board["ring_points"]) + 5

        hold_steady = shows("hold")

        def hold_without_ring(shot):
            # The board's ring lay over the hold's middle, where the board was.
            return hold_steady(shot) and ring_gone(screen, shot, board["ring"])

        def list_full(shot):
            return len(named_slots(screen, shot)) == len(LIST_SLOTS)

        def ring_round(shot, name):
            x, y = wreck[name]
            return all(is_ring(screen.pixel(shot, x + dx, y + dy))
                       for dx, dy in ((-RING_RADIUS, 0), (RING_RADIUS, 0), (0, -RING_RADIUS), (0, RING_RADIUS)))

        def ringed_object(shot):
            return next((name for name in OBJECTS if ring_round(shot, name)), None)

        def ringed(shot):
            return ringed_object(shot) is not None

        board = {}
        walk = [(None, "lantern room"), ((420, 900), "stair landing"), ((1720, 860), "shore"),
                (shore["portal_ho_wreck"], "hold"), (None, list_full), (wreck["sea_chest"], board_shown), (BOARD_HINT, board_ringed),
                (BOARD_BACK, hold_without_ring), (HINT_BUTTON, ringed)]
        # The ringed object is found first: the ring goes with it. The others
        # follow, and the last find leads back to the shore.
        found = {}

        def ring_gone_with_object(shot):
            return not ring_round(shot, found["first"])

        walk += [(lambda: wreck[found["first"]], ring_gone_with_object)]
        walk += [(lambda i=i: wreck[found["rest"][i]], None) for i in range(len(OBJECTS) - 2)]
        walk += [(lambda: wreck[found["rest"][-1]], "shore")]
        for number, (click, outcome) in enumerate(walk):
            if callable(click):
                click = click()
            if click is not None:
                screen.click(*click)
            screen.move(*AWAY)
            if outcome is None:
                continue
            accept = shows(outcome) if isinstance(outcome, str) else outcome
            shot, shown = wait_for_shot(window, accept)
            if outcome is board_shown:
                board["ring_points"] = ring_set(screen, shot)
            if outcome is board_ringed:
                board["ring"] = ring_set(screen, shot) - board["ring_points"]
            if outcome is ringed and shown:
                found["first"] = ringed_object(shot)
                found["rest"] = [name for name in OBJECTS if name != found["first"]]
            if not shown:
                what = outcome if isinstance(outcome, str) else {
                    list_full: f"list with a name in every slot (named: {named_slots(screen, shot)})",
                    board_shown: "chest's tile board", board_ringed: "board's hint ring",
                    hold_without_ring: "hold without the board's hint ring",
                    ring_gone_with_object: f"hold without the hint ring round the found {found.get('first')}"}.get(
                    outcome, "hint ring round an object of the hold")
                failure = f"step {number}: the {what} never showed; picture kept in {keep_shot(shot, f'wreck-{number}')}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "the chest's tile board rang a tile for its Hint button, the wreck's hint rang "
                  "an object and its ring went as it was found, its list filled its four slots, its four objects "
                  "were found and the game went back to the shore; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
