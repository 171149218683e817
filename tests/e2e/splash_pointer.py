"""Nothing follows the pointer over the splash pictures, with the player's
default options: the splash draws only its picture (the game's own pointer
starts with the engine, after the splash), and the system cursor stays
hidden over the window.

The pictures fade in and out: two shots with the pointer at P and then at
Q are compared in boxes round P and Q only when every pixel outside both
boxes is the same in each, so the picture stood still between them. One
step of a fade changes only some points (its last steps only the brightest
ones), so no single place away from the pointer can tell."""
import sys
import time

from Xlib import display

from strova_e2e import Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot, start_game

# Two places of the logical screen over the pictures.
FIRST = (700, 700)
SECOND = (1300, 900)
REACH = 160  # how far each way of a place its compared box reaches


def differing_points(screen, a, b, centre):
    """How many points of the box around a logical place differ between two
    shots (every 8 units)."""
    cx, cy = centre
    return sum(1 for x in range(cx - REACH, cx + REACH + 1, 8) for y in range(cy - REACH, cy + REACH + 1, 8)
               if screen.pixel(a, x, y) != screen.pixel(b, x, y))


def window_boxes(screen):
    """The compared boxes in window pixels, as WindowShot.same_outside takes them."""
    boxes = []
    for cx, cy in (FIRST, SECOND):
        left, top = screen.to_window(cx - REACH, cy - REACH)
        right, bottom = screen.to_window(cx + REACH, cy + REACH)
        boxes.append((left, top, right + 1, bottom + 1))
    return boxes


def lit(screen, shot):
    """Whether a grid over the logical screen shows anything but black."""
    return any(screen.pixel(shot, x, y) != (0, 0, 0) for x in range(0, 2048, 32) for y in range(0, 1536, 32))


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
    game, _ = start_game(binary, data_folder, options=None, into_play=False)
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
            if not first.same_outside(second, window_boxes(screen)):
                continue  # fading: no standing picture to compare
            if not lit(screen, first):
                continue  # black between pictures
            changed = differing_points(screen, first, second, FIRST) + differing_points(screen, first, second, SECOND)
            if changed:
                failure = (f"{changed} points follow the pointer over the splash: "
                           f"{keep_shot(first, 'splash at first place')}, {keep_shot(second, 'splash at second place')}")
                break
            checked += 1
        if failure is None and checked == 0:
            failure = f"the splash never stood still for a comparison:\n{game_output(game)}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, f"nothing followed the pointer over {checked} standing splash pictures")


if __name__ == "__main__":
    sys.exit(main())
