"""The demo's interactive hidden-object scene can be finished with the mouse:
from the lantern room the player goes down to the shore and into the
boathouse. The hint button rings one of the things hidden there; a click on
each sends it into its item in the scene's own bar, and the ring goes with
the one it marked; the player leaves for the shore and comes back to find the
search as it was left; the lantern's cap lies in the locker's close-up,
over which the bar still shows the things found, whole. Then each whole item is taken from the bar and used where it belongs (the
lantern on the hook, the oar in the dinghy, the buoy on the post); with the
last one the game goes back to the shore; closing the window ends the game
cleanly.

Clicks are injected with xdotool at the elements' places (read from the
scene files) in the game's 2048 x 1536 logical screen; the bar's slots
follow from its background element there (five slots, the items centred).
Each step waits for the window to show what it leads to, probing colours of
the scenes' own pictures."""
import os
import sys

from strova_e2e import ending, game_output, start_game
from ho_chest import element_places, play_steps


# No probe and no element of the walk lies here (an item in the hand is
# drawn here too).
AWAY = (20, 300)
WALL = (58, 42, 28)
FLOOR = (90, 68, 48)
GLASS = (240, 216, 112)
BRASS = (200, 154, 58)
OAR = (176, 120, 64)
RED = (208, 48, 48)
DARK = (16, 16, 16)
HINT_BUTTON = (1918, 1340)
RING_RADIUS = 54


def is_ring(rgb):
    r, g, b = rgb
    return r > 215 and g > 200 and b < 190 and r - b > 60


def ringed(screen, shot, point):
    """The hint ring's pale band shows left, right, above and below the point."""
    x, y = point
    return all(is_ring(screen.pixel(shot, x + dx, y + dy))
               for dx, dy in ((-RING_RADIUS, 0), (RING_RADIUS, 0), (0, -RING_RADIUS), (0, RING_RADIUS)))


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    scenes = os.path.join(data_folder, "data", "scenes")
    house = element_places(os.path.join(scenes, "lighthouse_boathouse", "iho_boathouse.scene"))
    locker = element_places(os.path.join(scenes, "lighthouse_boathouse", "zz_locker", "zz_locker.scene"))
    shore = element_places(os.path.join(scenes, "lighthouse_shore", "shore.scene"))

    # The bar: 1000 wide, five slots of 200; n items left are centred in it.
    bar_x, bar_y = house["_iho_inventory_background"]
    slot = 200

    def in_bar(k, n):
        """The centre of the k-th of n items left in the bar."""
        left = bar_x - 500 + (5 - n) * 0.5 * slot
        return int(left + (k + 0.5) * slot), bar_y

    def cap_of(point):
        # The lantern's brass cap lies above its glass, at 0.53 of its size.
        return point[0], point[1] - 37

    def ring_of(point, scale):
        # The buoy's middle is open: its ring's top.
        return point[0], int(point[1] - 48 * scale)

    oar_place, buoy_place = house["iho_oar"], house["iho_buoy"]
    glass_place = (house["iho_lantern_01"][0], house["iho_lantern_01"][1] - 30)  # above a floor board's seam
    places = {
        "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
        "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
        "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106)),
                  (shore["portal_iho_boathouse"], (138, 106, 72))],
        "boathouse": [((1000, 150), WALL), (oar_place, OAR), (glass_place, GLASS),
                      (ring_of(buoy_place, 1.0), RED)],
        # The three found: gone from the boathouse, whole in the bar but the
        # lantern, whose cap is still missing.
        "three in the bar": [(oar_place, WALL), (glass_place, FLOOR), (ring_of(buoy_place, 1.0), WALL),
                             (in_bar(0, 3), GLASS), (cap_of(in_bar(0, 3)), DARK), (in_bar(1, 3), OAR),
                             (ring_of(in_bar(2, 3), 116 / 140), RED)],
        # The bar stays whole over the close-up, its items with their counter.
        "locker": [((700, 600), (112, 90, 64)), (locker["iho_lantern_02"], BRASS), (in_bar(0, 3), GLASS),
                   (in_bar(1, 3), OAR)],
        "lantern whole": [(locker["iho_lantern_02"], WALL), (cap_of(in_bar(0, 3)), BRASS)],
        "lantern hung": [(house["lantern_hung"], GLASS), (in_bar(0, 2), OAR)],
        "oar in the boat": [(house["oar_in_boat"], OAR), (ring_of(in_bar(0, 1), 116 / 140), RED)],
    }

    game, _ = start_game(binary, data_folder)
    # Each step: the clicks that lead on (none or more, one per object), what then shows.
    steps = [
        ([], "lantern room"),
        ([(420, 900)], "stair landing"),
        ([(1720, 860)], "shore"),
        ([shore["portal_iho_boathouse"]], "boathouse"),
        ([HINT_BUTTON], "a thing ringed"),
        ([oar_place, buoy_place, house["iho_lantern_01"]], "three in the bar"),
        ([house["portal_shore"]], "shore"),
        ([shore["portal_iho_boathouse"]], "three in the bar"),
        ([house["zz_locker"]], "locker"),
        ([locker["iho_lantern_02"], locker["btn_close"]], "lantern whole"),
        ([in_bar(0, 3), house["hook"]], "lantern hung"),
        ([in_bar(0, 2), house["dinghy"]], "oar in the boat"),
        ([in_bar(0, 1), house["post"]], "shore"),
    ]
    pieces = (oar_place, buoy_place, house["iho_lantern_01"])
    places["a thing ringed"] = [((1000, 150), WALL)]
    checks = {
        "a thing ringed": lambda screen, shot: any(ringed(screen, shot, p) for p in pieces),
        # Once taken, the ringed thing is gone and so is its ring.
        "three in the bar": lambda screen, shot: not any(ringed(screen, shot, p) for p in pieces),
    }
    failure, status = play_steps(game, steps, places, AWAY, "boathouse", checks)
    # Taking a piece ends its task: no script reports a task left running.
    invalid = [line for line in game_output(game, lines=5000).splitlines() if "is invalid" in line]
    if failure is None and invalid:
        failure = f"the scripts reported tasks left running: {invalid}"
    return ending(failure, status, "went into the boathouse, collected its things into the bar across two "
                  "visits and the locker (the bar whole over it), used the lantern, the oar and the buoy where they "
                  "belong and was back on the shore; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
