"""The demo's two shooter minigames are playable with the mouse: from the
lantern room the player walks down to the tide-pool cove and follows its red
signpost to the reef, where a chain of balls rolls in along the channel.
The conch gun turns toward the pointer, and a click fires the loaded ball:
once it has landed the gun holds the ball that waited beside it. The arrow
leads back to the cove; its blue signpost leads to the dunes, whose table
starts with the rows of its start layout, and a click there shoots the
loaded bubble up into them. Closing the window ends the game cleanly.

Points are in the 2048 x 1536 logical screen: the reef's gun stands at
(1024, 1230) with the next ball at (1180, 1280); the dunes' gun at (1024,
1250) with the next bubble at (1520, 1250), and the table's top-left cell
is centred on (664, 160), rows 69.3 units apart."""
import math
import os
import subprocess
import sys
import tempfile

from strova_e2e import Screen, close_and_wait, ending, find_window, start_game, wait_for_shot
from table_cove import shows as cove_shows

BALLS = {"red": (216, 65, 47), "green": (63, 174, 74), "blue": (47, 111, 216), "yellow": (232, 197, 42),
         "cannonball": (58, 58, 64)}
SAND = (225, 204, 149)
TABLE = (90, 70, 48)  # the dark sand of the dunes' table
GUN_MOUTH = (232, 168, 144)  # the pink mouth of the reef's conch gun
REEF_BALLS = ("red", "green", "blue", "yellow")
# The stones the reef's channel runs through (zuma.scene's pt_00 .. pt_08),
# the last one the whirlpool.
REEF_POINTS = [(150, 150), (1000, 130), (1800, 230), (1820, 560), (1300, 650), (400, 650), (220, 850), (400, 960),
               (1350, 920)]


def reef_path():
    """The channel as the ball chain rolls along it: a Catmull-Rom spline
    through the stones (the ends repeated), walked in steps of one unit."""
    controls = [REEF_POINTS[0]] + REEF_POINTS + [REEF_POINTS[-1]]
    spline = []
    for p0, p1, p2, p3 in zip(controls, controls[1:], controls[2:], controls[3:]):
        for i in range(101):
            t = i / 100
            weights = (-t ** 3 + 2 * t * t - t, 3 * t ** 3 - 5 * t * t + 2, -3 * t ** 3 + 4 * t * t + t, t ** 3 - t * t)
            spline.append(tuple(0.5 * sum(w * p[axis] for w, p in zip(weights, (p0, p1, p2, p3))) for axis in (0, 1)))
    samples = [spline[0]]
    x, y = spline[0]
    for px, py in spline[1:]:
        while math.hypot(px - x, py - y) >= 1:
            d = math.hypot(px - x, py - y)
            x, y = x + (px - x) / d, y + (py - y) / d
            samples.append((x, y))
    return samples


def near(rgb, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def ball_colour(rgb):
    """The name of the ball colour shown, or None."""
    for name, colour in BALLS.items():
        if near(rgb, colour):
            return name
    return None


def move(screen, x, y):
    px, py = screen.to_window(x, y)
    subprocess.run(["xdotool", "mousemove", "--window", str(screen.window), str(px), str(py)], check=True)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, _ = start_game(binary, data_folder)
    failure = None
    shot = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def expect(what, accept, click_at=None):
            nonlocal shot
            if click_at is not None:
                screen.click(*click_at)
            shot, shown = wait_for_shot(window, accept)
            if not shown:
                raise AssertionError(what)

        def gun_loads_the_next_ball(gun, next_place, target):
            loaded = ball_colour(screen.pixel(shot, *gun))
            waiting = ball_colour(screen.pixel(shot, *next_place))
            if loaded is None or waiting is None or loaded == waiting:
                raise AssertionError(f"the gun shows {loaded} and the next ball {waiting}")
            expect(f"after the shot the gun never held the {waiting} ball",
                   lambda s: ball_colour(screen.pixel(s, *gun)) == waiting, target)

        try:
            for place, click_at in [("lantern room", None), ("stair landing", (420, 900)), ("shore", (1720, 860)),
                                    ("cove", (1800, 420))]:
                expect(f"the {place} never showed", cove_shows(screen, place), click_at)

            # The reef: balls come in along the top of the channel.
            expect("the reef's chain never rolled in",
                   lambda s: near(screen.pixel(s, 1900, 1000), SAND, 12) and
                   sum(ball_colour(screen.pixel(s, x, 130)) is not None for x in range(400, 1400, 40)) >= 10,
                   (1300, 1330))
            # The chain rushes in, then crawls: once it moves less than two
            # balls' width between two pictures (half a second apart, that
            # is 50 ticks), its head stands well short of the whirlpool,
            # so a player has time to shoot.
            path = reef_path()
            probes = range(100, len(path) - 80, 10)  # up to the whirlpool's dark rim
            heads = []

            def head(s):  # bombs and slow balls, as dark as the stones' rims, are not looked for
                return max((i for i in probes if ball_colour(screen.pixel(s, *path[i])) in REEF_BALLS), default=-1)

            def crawling(s):
                heads.append(head(s))
                return len(heads) > 1 and heads[-2] > 0 and abs(heads[-1] - heads[-2]) < 160
            expect("the reef's chain never slowed down", crawling)
            if heads[-1] > 0.4 * len(path):
                raise AssertionError(f"after its rush the chain's head stands {heads[-1]} of {len(path)} units along "
                                     f"the channel, near the whirlpool")
            # The gun turns toward the pointer: the conch's mouth points to
            # the right, then to the left.
            for x, reach, away in [(2000, 1080, 968), (48, 968, 1080)]:
                move(screen, x, 1230)
                expect(f"the gun never turned toward x {x}",
                       lambda s: near(screen.pixel(s, reach, 1230), GUN_MOUTH, 20) and
                       not near(screen.pixel(s, away, 1230), GUN_MOUTH, 20))
            gun_loads_the_next_ball((1024, 1230), (1180, 1280), (1024, 300))

            expect("the cove never showed again", cove_shows(screen, "cove"), (1880, 1220))
            # The dunes: the start layout fills the table's top row.
            expect("the dunes' table never filled",
                   lambda s: all(ball_colour(screen.pixel(s, 664 + 80 * c, 160)) is not None for c in range(10)),
                   (1650, 1330))
            # A shot straight up lands under the lowest row, between its
            # cells 4 and 5; a cannonball clears them instead.
            expect("the shot never reached the bubbles",
                   lambda s: ball_colour(screen.pixel(s, 1024, 645)) is not None or
                   near(screen.pixel(s, 984, 576), TABLE, 20), (1024, 700))
        except AssertionError as error:
            path = os.path.join(tempfile.gettempdir(), "strova-shooters.ppm")
            if shot is not None:
                shot.save_ppm(path)
            failure = f"{error}; picture kept in {path}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "played the reef's ball chain and the dunes' bubbles with the mouse; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
