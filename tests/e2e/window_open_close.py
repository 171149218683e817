"""The game opens its window on the demo data and exits with status 0 when the window is closed,
writing the player options back into its state folder."""
import os
import sys

from strova_e2e import close_and_wait, find_window, start_game


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, state_home = start_game(binary, data_folder, into_play=False)
    try:
        window = find_window(game)
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
    if status != 0:
        print(f"game ended with status {status}")
        return 1
    # The demo's game.xml names the state folder.
    options = os.path.join(state_home, "Pellux", "LanternKeeper", "options.cfg")
    try:
        with open(options) as f:
            keys = [line.split("=")[0] for line in f.read().splitlines()]
    except OSError as error:
        print(f"options not written: {error}")
        return 1
    expected = ["fullscreen", "hardware_cursor", "music", "cutscene_music", "sfx", "voice",
                "fixed_aspect_ratio", "hd_graphics"]
    if keys != expected:
        print(f"options.cfg has {keys}")
        return 1
    print("window opened and closed; exit status 0; options written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
