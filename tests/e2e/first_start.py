"""A first start asks for a profile before anything is played: the profile
screen opens over the lantern room asking for a name at once, with no way
back to the room (Escape leaves the screen up), and Continue without a
named profile keeps asking.
Named Anna, Continue brings her game: the key is picked into the bar and the
window closed. The next start on the same state folder brings her game back
at once (the room without its key, the key in the bar), with no profile
screen."""
import shutil
import subprocess
import sys
import tempfile

from profile_games import AWAY, ProfilePlayer
from save_continue import KEY_IN_ROOM, LANTERN_ROOM
from strova_e2e import (CONTINUE, MENU_TOLERANCE, PROFILE_SCREEN, close_and_wait, ending, find_window,
                        play_past_first_start, shows_steadily, start_game)

# The request for a name, in light red above the name field. The notes of
# a full list and of a taken name show in the same colour and place but are
# shorter: the request alone has letters at the band's two ends.
NEED_NAME = [(x, y) for x in (*range(766, 788, 2), *range(1262, 1282, 2)) for y in range(116, 146, 2)]


def asks_for_name(screen):
    def reddish(rgb):
        r, g, b = rgb
        return r > 200 and 110 < g < 200 and b < 170 and r - b > 70
    return lambda shot: any(reddish(screen.pixel(shot, *p)) for p in NEED_NAME)


def first_run(binary, demo, state_home):
    game, _ = start_game(binary, demo, state_home, into_play=False)
    try:
        player = ProfilePlayer(game, find_window(game))
        screen = player.screen
        player.wait("profile screen of the first start", shows_steadily(screen, PROFILE_SCREEN, MENU_TOLERANCE))
        player.wait("request for a name as the screen opens", asks_for_name(screen), 30)
        subprocess.run(["xdotool", "key", "--window", str(player.window), "Escape"], check=True)
        screen.click(*CONTINUE)
        player.wait("request for a name after Continue without one", asks_for_name(screen), 30)
        # Escape went before the click: the screen is still up.
        player.wait("profile screen after Escape", shows_steadily(screen, PROFILE_SCREEN, MENU_TOLERANCE), 30)
        play_past_first_start(game, player.window, state_home)
        player.wait_for_fresh_room("Anna")
        player.pick_key("Anna")
        return close_and_wait(game, player.window)
    finally:
        if game.poll() is None:
            game.kill()


def second_run(binary, demo, state_home):
    game, _ = start_game(binary, demo, state_home)
    try:
        player = ProfilePlayer(game, find_window(game))
        player.wait_for_key_in_bar("Anna at the next start")
        return close_and_wait(game, player.window)
    finally:
        if game.poll() is None:
            game.kill()


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-first-")
    failure = None
    status = 0
    try:
        status = first_run(binary, demo, state_home)
        if status == 0:
            status = second_run(binary, demo, state_home)
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, status, "the first start asked for a name as its profile screen opened; the next "
                  "start brought Anna's game back with the key in the bar; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
