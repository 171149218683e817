"""The demo's hint button rings the next thing to do: in a fresh game's
lantern room one click on it shows the hint ring round the rope on the
floor, which the content's hint search offers first. Through the stair door
the ring stays behind: the landing shows without it. Closing the window then
ends the game cleanly.

The ring's place is read from the scene file; the ring (128 units across, a
pale yellow band about 54 units from its centre) is probed by colour left,
right, above and below the rope, where the floor showed before the click."""
import os
import sys

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot

HINT_BUTTON = (1918, 1340)
# No probe lies here, and the pointer the game draws waits here.
AWAY = (1024, 200)
STAIR_DOOR = (420, 900)
RING_RADIUS = 54


def is_ring(rgb):
    r, g, b = rgb
    return r > 215 and g > 200 and b < 190 and r - b > 60


def is_lantern_room(rgb_door, rgb_wall):
    r, g, b = rgb_door
    wall_r, wall_g, wall_b = rgb_wall
    return r > g > b and r - b > 30 and 30 < wall_r < 180 and wall_b >= wall_r


def place_of(scene_file, element):
    """The first keys of the element's X and Y tracks."""
    place, inside, axis = [None, None], False, None
    with open(scene_file, encoding="utf-8") as lines:
        for line in lines:
            words = line.split()
            if not words or words[0].startswith(";"):
                continue
            if words[0] == "O":
                inside = words[1].split(":")[0].rsplit(".", 1)[0] == element
                axis = None
            elif inside and words[0] in ("X", "Y"):
                axis = "XY".index(words[0])
            elif inside and words[0] in ("Z", "W", "H", "I"):
                axis = None
            elif inside and words[0] == "K" and axis is not None and place[axis] is None:
                place[axis] = int(float(words[2]))
    return tuple(place)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    rope = place_of(os.path.join(data_folder, "data", "scenes", "lighthouse", "lighthouse.scene"), "rope")
    probes = [(rope[0] - RING_RADIUS, rope[1]), (rope[0] + RING_RADIUS, rope[1]),
              (rope[0], rope[1] - RING_RADIUS), (rope[0], rope[1] + RING_RADIUS)]
    game, _ = start_game(binary, data_folder)
    failure, status = None, 1
    try:
        window = find_window(game)
        screen = Screen(window)

        def room_without_ring(shot):
            return (is_lantern_room(screen.pixel(shot, 330, 800), screen.pixel(shot, 700, 400)) and
                    not any(is_ring(screen.pixel(shot, x, y)) for x, y in probes))

        def landing_without_ring(shot):
            landing = all(abs(a - b) <= 30 for a, b in zip(screen.pixel(shot, 1040, 640), (201, 161, 60)))
            return landing and not any(is_ring(screen.pixel(shot, x, y)) for x, y in probes)

        def ringed(shot):
            return all(is_ring(screen.pixel(shot, x, y)) for x, y in probes)

        screen.move(*AWAY)
        shot, shown = wait_for_shot(window, room_without_ring)
        if not shown:
            failure = (f"the lantern room without a ring never showed: probes "
                       f"{[screen.pixel(shot, x, y) for x, y in probes]}; picture kept in "
                       f"{keep_shot(shot, 'hint-button-room')}")
        else:
            screen.click(*HINT_BUTTON)
            screen.move(*AWAY)
            shot, shown = wait_for_shot(window, ringed, timeout=30.0)
            if not shown:
                failure = (f"no hint ring round the rope at {rope} after one click on the hint button: probes "
                           f"{[screen.pixel(shot, x, y) for x, y in probes]}; picture kept in "
                           f"{keep_shot(shot, 'hint-button-ring')}")
            else:
                # The ring marked a spot of the lantern room: on the landing it is gone.
                screen.click(*STAIR_DOOR)
                screen.move(*AWAY)
                shot, shown = wait_for_shot(window, landing_without_ring)
                if not shown:
                    failure = (f"the stair landing without the ring never showed: probes "
                               f"{[screen.pixel(shot, x, y) for x, y in probes]}; picture kept in "
                               f"{keep_shot(shot, 'hint-button-landing')}")
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, f"one click on the hint button rings the rope at {rope}, and the ring is gone on "
                  "the stair landing; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
