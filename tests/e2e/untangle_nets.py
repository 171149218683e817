"""The demo's drying nets (the untangle puzzle) are playable with the mouse:
from the lantern room the player goes down the stairs to the shore and clicks
the heap of net, which opens the puzzle with its ropes tangled (red where two
cross). Dragging the six posts into a hexagon frees every rope: the ropes turn
tan and stay drawn, and the scene shows its sign, which the script does when
the puzzle reports its end. The arrow leads back to the shore, and closing
the window ends the game cleanly.

The posts start at the places of START and are dragged to those of TARGET
(logical units of the 2048 x 1536 screen), one press, move and release each.
The ropes run 1-2-3-4-5-6-1, 2-6 and 3-5; at the start 1-2 and 3-4 cross at
about (1030, 780)."""
import math
import subprocess
import sys

from strova_e2e import Screen, close_and_wait, ending, find_window, keep_shot, start_game, wait_for_shot

START = [(700, 1150), (1350, 420), (700, 450), (1400, 1150), (1500, 800), (550, 800)]
TARGET = [(1024, 350), (1414, 575), (1414, 1025), (1024, 1250), (634, 1025), (634, 575)]
SAND = (227, 207, 152)
SIGN_TICK = (1008, 190)
CROSSING = (1030, 780)


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def reddish(rgb):
    r, g, b = rgb
    return r > 110 and g < 110 and b < 100


def tan(rgb):
    return near(rgb, (201, 166, 107), 45) or near(rgb, (143, 111, 62), 45)


PLACES = {
    "lantern room": lambda screen, shot: near(screen.pixel(shot, 330, 800), (107, 74, 46))
    and near(screen.pixel(shot, 700, 400), (53, 56, 66)),
    "stair landing": lambda screen, shot: near(screen.pixel(shot, 1040, 640), (201, 161, 60))
    and near(screen.pixel(shot, 700, 400), (75, 79, 92)),
    "shore": lambda screen, shot: near(screen.pixel(shot, 1320, 1180), (123, 90, 58))
    and near(screen.pixel(shot, 700, 300), (232, 154, 106)),
    # Sand where the sign will be, and the two first ropes crossing in red.
    "tangled nets": lambda screen, shot: near(screen.pixel(shot, *SIGN_TICK), SAND, 12)
    and reddish(screen.pixel(shot, *CROSSING)),
    # The sign's tick, and the cross rope 2-6 tan halfway between its posts.
    "nets untangled": lambda screen, shot: near(screen.pixel(shot, *SIGN_TICK), (47, 158, 68), 40)
    and tan(screen.pixel(shot, 1024, 575)),
}


POST = (122, 82, 48)


def post_at(screen, shot, point):
    """Whether a post shows at point: its brown up and left of its middle,
    where the pointer (drawn down and right of its tip) leaves it showing."""
    return near(screen.pixel(shot, point[0] - 8, point[1] - 8), POST, 20)


def pointer_at(screen, shot, point):
    """Whether the game's pointer shows at point: the white of the arrow
    below and right of its tip."""
    return all(min(screen.pixel(shot, point[0] + dx, point[1] + dy)) > 200 for dx, dy in ((6, 16), (8, 20)))


def drag(screen, start, end, then):
    """One press on start, a move in steps to end, one release, and a move
    to then (where the next drag starts). The post follows the pointer: each
    step waits for the post to show there and gone from the step before, and
    the move after the release waits for the pointer to show at then with
    the post left at end, so a busy machine cannot fold the steps into a
    click, nor the release into the next press."""
    window = str(screen.window)
    screen.move(*start)
    subprocess.run(["xdotool", "mousedown", "--window", window, "1"], check=True)
    # Steps of 70 units or more: longer than a post is wide, so the post at
    # one step never covers the probe of the step before.
    steps = max(1, int(math.hypot(end[0] - start[0], end[1] - start[1]) // 70))
    previous = start
    for step in range(1, steps + 1):
        point = (start[0] + (end[0] - start[0]) * step / steps, start[1] + (end[1] - start[1]) * step / steps)
        screen.move(*point)
        shot, shown = wait_for_shot(
            screen.window, lambda s: post_at(screen, s, point) and not post_at(screen, s, previous), 30.0)
        if not shown:
            subprocess.run(["xdotool", "mouseup", "--window", window, "1"], check=True)
            raise AssertionError(f"the post pressed at {start} did not follow the pointer to {point}; picture kept "
                                 f"in {keep_shot(shot, 'nets drag')}")
        previous = point
    subprocess.run(["xdotool", "mouseup", "--window", window, "1"], check=True)
    screen.move(*then)
    shot, shown = wait_for_shot(screen.window, lambda s: pointer_at(screen, s, then) and post_at(screen, s, end), 30.0)
    if not shown:
        raise AssertionError(f"after the release at {end} the pointer did not show at {then} with the post left "
                             f"behind; picture kept in {keep_shot(shot, 'nets release')}")


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    steps = [
        ("lantern room", None),
        ("stair landing", (420, 900)),
        ("shore", (1720, 860)),
        ("tangled nets", (660, 1250)),
        ("nets untangled", "drag"),
        ("shore", (160, 1240)),
    ]
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)
        for place, action in steps:
            if action == "drag":
                for i, (start, end) in enumerate(zip(START, TARGET)):
                    # After the last post the pointer rests where the ropes
                    # and the sign are not looked at.
                    drag(screen, start, end, START[i + 1] if i + 1 < len(START) else (1024, 1400))
            elif action is not None:
                screen.click(*action)
            shot, shown = wait_for_shot(window, lambda s: PLACES[place](screen, s))
            if not shown:
                path = keep_shot(shot, place)
                failure = f"the {place} never showed; picture kept in {path}"
                break
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "walked to the drying nets, dragged the posts apart until no rope crossed, saw the sign, went back; "
          "exit status 0")


if __name__ == "__main__":
    sys.exit(main())
