"""When the game's connection to the display breaks (the X server drops the
client, here by XKillClient on its window), the game does not run on without
a window: it quits in order, writes the player options as at any quit, and
ends with a non-zero status and a message."""
import os
import sys

from Xlib import display

from strova_e2e import Screen, describe_game, find_window, game_output, keep_shot, start_game, wait_for_shot

# The sun of the splash: black until the game draws its first frames.
SUN = (1024, 660)


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, state_home = start_game(binary, data_folder, into_play=False)
    options = os.path.join(state_home, "Pellux", "LanternKeeper", "options.cfg")
    try:
        window = find_window(game)
        # The display is taken away once the game is past its start and runs
        # its frames.
        screen = Screen(window)
        shot, drawing = wait_for_shot(window, lambda s: sum(screen.pixel(s, *SUN)) > 150, 60)
        if not drawing:
            print(f"the splash never showed; picture kept in {keep_shot(shot, 'splash')}\n{game_output(game)}")
            return 1
        os.remove(options)  # written again only by the quit
        d = display.Display()
        d.create_resource_object("window", window).kill_client()
        d.sync()
        d.close()
        try:
            status = game.wait(timeout=5)
        except Exception:
            print(f"the game ran on for 5 s without its display; {describe_game(game)}")
            return 1
    finally:
        if game.poll() is None:
            game.kill()
    output = game_output(game)
    if status == 0:
        print(f"the game ended with status 0 after losing its display; it wrote:\n{output}")
        return 1
    if "connection to the display was lost" not in output:
        print(f"no message about the lost display; the game wrote:\n{output}")
        return 1
    if not os.path.exists(options):
        print("the options were not written at the quit")
        return 1
    print(f"lost display: orderly quit, options written, status {status}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
