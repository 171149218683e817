"""One close of the window ends the game, whatever the game is doing when it
comes: a few starts on one state folder, each closed once at another moment
(with the first room at rest, as soon as the window shows, and on the way
through the stair door), every one ending with status 0.
Meant to be run beside a loaded machine too (stress-ng --cpu 8): a close lost
there leaves the game running, which the wait for its end shows."""
import os
import shutil
import sys

from strova_e2e import LANTERN_ROOM, Screen, close_and_wait, ending, find_window, game_output, shows_steadily, \
    start_game, wait_or_fail

STAIR_DOOR = (420, 900)


def close_at(game, moment):
    """Brings the game to the moment, then closes its window once."""
    window = find_window(game)
    if moment in ("room at rest", "through the door"):
        wait_or_fail(game, window, "lantern room", shows_steadily(Screen(window), LANTERN_ROOM, 0), 90.0)
    if moment == "through the door":
        Screen(window).click(*STAIR_DOOR)
    return close_and_wait(game, window)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    failure = None
    # The first start names a profile and comes into its game (start_game);
    # every later one loads that game by itself.
    game, state_home = start_game(binary, data_folder)
    moments = ["room at rest", "window shown", "through the door"]
    try:
        for moment in moments:
            if game is None:
                game, _ = start_game(binary, data_folder, state_home=state_home)
            try:
                status = close_at(game, moment)
            finally:
                if game.poll() is None:
                    game.kill()
            if status != 0:
                failure = f"closed with the {moment}: the game ended with status {status}\n{game_output(game)}"
                break
            game = None
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, 0, f"{len(moments)} starts each ended by one close: " + ", ".join(moments))


if __name__ == "__main__":
    sys.exit(main())
