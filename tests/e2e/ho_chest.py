"""The demo's hidden-object searches can be finished with the mouse: from the
lantern room the player goes down to the shore and opens the sea chest; its
arrow leads back to the shore at any time, and the chest opens again as it
was. Its drawer opens a close-up searched with silhouettes, shown in a band
below the drawer, which takes the place of the chest's list (no name of the
list shows under it); one thing found there, the drawer closed and opened
again shows the search as it was left, and the last two finds close it, and
the list is back. Back in the chest, a click on each listed object (three
copies of one shell among them) finds it; then the riddle's note asks for the
key, whose name the drawer, opened once more, covers too. Finding the key
ends the search: the game goes back to the shore, where the chest no longer
opens (a click on it, then on the tower door, leads up the stairs); closing
the window ends the game cleanly.

Clicks are injected with xdotool at the elements' places (read from the
scene files) in the game's 2048 x 1536 logical screen; each step waits for
the window to show what it leads to, probing colours of the scenes' own
pictures."""
import os
import sys

from strova_e2e import (Screen, close_and_wait, ending, find_window, keep_shot, shows_steadily, start_game,
                        wait_for_shot)


# No probe and no element of the walk lies here.
AWAY = (20, 400)
# The drawer's band of silhouettes: its right end, and the middles of its
# three slots. The search lists its things in a random order, and a comb's
# middle lies between its teeth, so two of the three middles are dark: the
# button's and the coin's.
BAND_EDGE, BAND = (1550, 1335), (60, 58, 66)
SLOT_MIDDLES, SILHOUETTE = ((808, 1335), (1024, 1335), (1240, 1335)), (16, 16, 16)


def element_places(scene_file):
    """The first key of each element's X and Y tracks, by element name."""
    places, name, axis = {}, None, None
    with open(scene_file, encoding="utf-8") as lines:
        for line in lines:
            words = line.split()
            if not words or words[0].startswith(";"):
                continue
            if words[0] == "O":
                name = words[1].split(":")[0].rsplit(".", 1)[0]
                places[name] = [None, None]
            elif words[0] in ("X", "Y", "Z", "W", "H", "I"):
                axis = "XY".find(words[0]) if words[0] in ("X", "Y") else None
            elif words[0] == "K" and axis is not None and places[name][axis] is None:
                places[name][axis] = int(float(words[2]))
    return {key: tuple(value) for key, value in places.items()}


# Where the chest's list writes its names in light letters, below the
# drawer's band.
LIST_AREA = [(x, y) for x in range(700, 1350, 6) for y in range(1420, 1510, 4)]


def list_letters(screen, shot):
    return any(min(screen.pixel(shot, *point)) > 150 for point in LIST_AREA)


def drawer_without_list(screen, shot):
    return not list_letters(screen, shot)


def two_round_silhouettes(screen, shot):
    dark = [near(screen.pixel(shot, *point), SILHOUETTE, 30) for point in SLOT_MIDDLES]
    return sum(dark) >= 2


def near(rgb, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def play_steps(game, steps, places, away, name, checks=None):
    """Plays steps of (clicks, place): one click per object, then waits for
    the place's probe colours. The game draws its pointer where the last click
    was, over a found object's place: it waits at `away`, clear of every probe.
    Returns the first failure (None) and the exit status after one close."""
    def shows(screen, place):
        # Once it holds still: a click during a fade-in is dropped.
        steady = shows_steadily(screen, places[place])
        check = (checks or {}).get(place)
        return steady if check is None else lambda shot: steady(shot) and check(screen, shot)

    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for number, (clicks, place) in enumerate(steps):
            for point in clicks:
                screen.click(*point)
            screen.move(*away)
            shot, shown = wait_for_shot(window, shows(screen, place))
            if not shown:
                path = keep_shot(shot, f"{name}-step-{number}")
                probes = {point: screen.pixel(shot, *point) for point, _ in places[place]}
                failure = f"step {number}: the {place} never showed: {probes}; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return failure, status

def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    chest_folder = os.path.join(data_folder, "data", "scenes", "lighthouse_chest")
    chest = element_places(os.path.join(chest_folder, "ho_chest.scene"))
    shore = element_places(os.path.join(data_folder, "data", "scenes", "lighthouse_shore", "shore.scene"))
    drawer = element_places(os.path.join(chest_folder, "mho_drawer", "mho_drawer.scene"))
    comb = (drawer["ho_comb"][0], drawer["ho_comb"][1] - 18)  # its back: the middle is between teeth
    background_of_drawer = (90, 58, 32)
    places = {
        "lantern room": [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))],
        "stair landing": [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))],
        "shore": [((1320, 1180), (123, 90, 58)), ((700, 300), (232, 154, 106))],
        # The red crab and the white starfish among the chest's things.
        "sea chest": [(chest["ho_crab"], (210, 85, 58)), (chest["ho_starfish"], (242, 242, 242))],
        # The drawer's wood, its blue button and its gold coin; below the
        # drawer its band (clear of the chest's list) with the three dark
        # silhouettes side by side (their order is random: checked apart).
        "drawer": [((500, 400), background_of_drawer), (drawer["ho_button"], (58, 120, 208)),
                   (drawer["ho_coin"], (224, 176, 48)), (BAND_EDGE, BAND)],
        "drawer without its coin": [((500, 400), background_of_drawer), (drawer["ho_button"], (58, 120, 208)),
                                    (drawer["ho_coin"], background_of_drawer), (BAND_EDGE, BAND)],
        # The note's paper left of its riddle's words, and the key.
        "riddle's note": [((chest["riddle_note"][0] - 260, chest["riddle_note"][1]), (232, 220, 176)),
                          (chest["ho_key"], (216, 176, 64))],
        "searched drawer": [((500, 400), background_of_drawer), (drawer["ho_button"], background_of_drawer),
                            (drawer["ho_coin"], background_of_drawer), (BAND_EDGE, BAND)],
    }

    game, _ = start_game(binary, data_folder)
    # Each step: the clicks that lead on (none or more, one per object), what then shows.
    steps = [
        ([], "lantern room"),
        ([(420, 900)], "stair landing"),
        ([(1720, 860)], "shore"),
        ([shore["portal_ho_chest"]], "sea chest"),
        ([chest["portal_shore"]], "shore"),
        ([shore["portal_ho_chest"]], "sea chest"),
        ([chest["mho_drawer"]], "drawer"),
        ([drawer["ho_coin"]], "drawer without its coin"),
        ([drawer["btn_close"]], "sea chest"),
        ([chest["mho_drawer"]], "drawer without its coin"),
        ([drawer["ho_button"], comb], "sea chest"),
        ([chest[name] for name in ("ho_shell|1", "ho_shell|2", "ho_shell|3", "ho_pearl", "ho_crab", "ho_starfish")],
         "riddle's note"),
        ([chest["mho_drawer"]], "searched drawer"),
        ([drawer["btn_close"]], "riddle's note"),
        ([chest["ho_key"]], "shore"),
        # The searched chest stays shut: the click on the tower door after it
        # is the one that counts.
        ([shore["portal_ho_chest"], shore["portal_stairs"]], "stair landing"),
    ]
    checks = {"drawer": lambda screen, shot: two_round_silhouettes(screen, shot) and drawer_without_list(screen, shot),
              "drawer without its coin": drawer_without_list, "searched drawer": drawer_without_list,
              "sea chest": list_letters}
    failure, status = play_steps(game, steps, places, AWAY, "chest", checks=checks)
    return ending(failure, status, "opened the sea chest, left it and came back, finished its drawer across two "
                  "openings, found the chest's objects and the riddle's key, was back on the shore and found the "
                  "chest shut; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
