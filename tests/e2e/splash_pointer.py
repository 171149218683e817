"""Nothing follows the pointer over the splash pictures, with the player's
default options: the splash draws only its picture (the game's own pointer
starts with the engine, after the splash), and the system cursor stays
hidden over the window.

The pictures fade in and out: two shots with the pointer at P and then at
Q are compared where the pointer was and is only when the whole screen
away from both places shows the same in each, so the picture stood still
between them (a fade changes every lit point of the picture at once)."""
import sys
import time

from Xlib import display

from strova_e2e import Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot, start_game

# Two places of the logical screen over the pictures.
FIRST = (700, 700)
SECOND = (1300, 900)
BOX = 160  # half the side of the box compared around each place


def differing_points(screen, a, b, centre):
    """How many points of a 320-unit box around a logical place differ
    between two shots (every 8 units)."""
    cx, cy = centre
    return sum(1 for x in range(cx - BOX, cx + BOX + 1, 8) for y in range(cy - BOX, cy + BOX + 1, 8)
               if screen.pixel(a, x, y) != screen.pixel(b, x, y))


def away_from_pointer(x, y):
    return all(abs(x - cx) > BOX or abs(y - cy) > BOX for cx, cy in (FIRST, SECOND))


def away_points(screen, shot):
    """The colours of a grid over the whole logical screen outside both boxes."""
    return [screen.pixel(shot, x, y) for x in range(0, 2048, 32) for y in range(0, 1536, 32)
            if away_from_pointer(x, y)]


def cursor_shown():
    """Whether the system cursor shows any pixel (XFixes' current cursor)."""
    d = display.Display()
    try:
        d.xfixes_query_version()
        image = d.xfixes_get_cursor_image(d.screen().root)
        return any((pixel >> 24) & 0xFF for pixel in image.cursor_image)
    finally:
        d.close()


def engine_started(game):
    """Whether the splash is over: the engine reads its texts when it starts."""
    return "Localization:" in game_output(game, lines=1000)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    # options=None: the defaults, as a new player has them.
    game, _ = start_game(binary, data_folder, options=None)
    failure = None
    status = 1
    try:
        window = find_window(game)
        screen = Screen(window)
        checked = 0
        deadline = time.time() + 60
        # The splash lasts 4 s a picture; a loaded machine stretches it.
        # The pauses after each move are pacing, not waits for a state: what
        # the test looks for must not show at all, so nothing tells that the
        # game has drawn a frame since the move. A frame that comes late on a
        # busy machine leaves a pair of shots alike (a pointer drawn still
        # shows where it was, in both): a weaker pair, never a false failure.
        while checked < 2 and time.time() < deadline and not engine_started(game):
            screen.move(*FIRST)
            time.sleep(0.1)
            first = WindowShot(window)
            screen.move(*SECOND)
            time.sleep(0.1)
            second = WindowShot(window)
            if cursor_shown():
                failure = "the system cursor shows over the splash"
                break
            if engine_started(game):
                break  # the shots may show the game's own pointer
            if (first.width, first.height) != (second.width, second.height):
                continue
            away = away_points(screen, first)
            if away != away_points(screen, second):
                continue  # fading: no standing picture to compare
            if all(colour == (0, 0, 0) for colour in away):
                continue  # black between pictures
            changed = differing_points(screen, first, second, FIRST) + differing_points(screen, first, second, SECOND)
            if changed:
                failure = (f"{changed} points follow the pointer over the splash: "
                           f"{keep_shot(first, 'splash at first place')}, {keep_shot(second, 'splash at second place')}")
                break
            checked += 1
        if failure is None and checked == 0:
            failure = f"the splash never stood still for a comparison ({checked} done):\n{game_output(game)}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, f"nothing followed the pointer over {checked} standing splash pictures")


if __name__ == "__main__":
    sys.exit(main())
