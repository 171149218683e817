"""Nothing follows the pointer over the splash pictures, with the player's
default options: the splash draws only its picture (the game's own pointer
starts with the engine, after the splash), and the system cursor stays
hidden over the window.

The pictures fade in and out; only a moment when the picture stands still
tells a change under the pointer from the fade: shots at P, Q and P again,
the first and last alike, must all be alike."""
import sys
import time

from Xlib import display

from strova_e2e import Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot, start_game

# Two places of the logical screen over the middle of the pictures.
FIRST = (700, 700)
SECOND = (1300, 900)


def differing_pixels(a, b):
    """How many pixels differ between two shots of the same window."""
    return sum(1 for i in range(0, len(a._data), 4) if a._data[i:i + 3] != b._data[i:i + 3])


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
        while checked < 2 and time.time() < deadline and not engine_started(game):
            screen.move(*FIRST)
            time.sleep(0.15)
            first = WindowShot(window)
            screen.move(*SECOND)
            time.sleep(0.15)
            second = WindowShot(window)
            if cursor_shown():
                failure = "the system cursor shows over the splash"
                break
            screen.move(*FIRST)
            time.sleep(0.15)
            again = WindowShot(window)
            if (first.width, first.height) != (again.width, again.height) or differing_pixels(first, again):
                continue  # fading: no standing picture to compare
            if engine_started(game):
                break  # the shots may show the game's own pointer
            if screen.pixel(first, 1024, 768) == (0, 0, 0) and screen.pixel(first, 700, 400) == (0, 0, 0):
                continue  # black between pictures
            changed = differing_pixels(first, second)
            if changed:
                failure = (f"{changed} pixels follow the pointer over the splash: "
                           f"{keep_shot(first, 'splash at first place')}, {keep_shot(second, 'splash at second place')}")
                break
            checked += 1
        if failure is None and checked < 2:
            failure = f"the splash never stood still for a comparison ({checked} done):\n{game_output(game)}"
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, f"nothing followed the pointer over {checked} standing splash pictures")


if __name__ == "__main__":
    sys.exit(main())
