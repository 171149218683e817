"""A start on a cut options.cfg (the copy stopped inside its last setting)
logs the file and what is wrong, moves the file into the state
folder's "damaged" folder as a damaged save is moved, and plays on with the
default options; the quit writes a whole options.cfg of the defaults."""
import glob
import os
import sys

from strova_e2e import close_and_wait, ending, find_window, game_output, start_game, state_folder

CUT = "fullscreen=0\nhardware_cursor=0\nmus"
TOLD = "is damaged (line 3: cut, it has no line end); the default settings apply"


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, state_home = start_game(binary, data_folder, options=CUT, into_play=False)
    folder = state_folder(state_home)
    failure = None
    status = 1
    try:
        # The options are read before the window opens.
        window = find_window(game)
        told = [line for line in game_output(game, lines=1000).splitlines() if "options.cfg " + TOLD in line]
        kept = glob.glob(os.path.join(folder, "damaged", "*", "options.cfg"))
        if not told:
            failure = f"the cut options.cfg was not logged:\n{game_output(game)}"
        elif len(kept) != 1:
            failure = f"the cut options.cfg was not kept aside once: {kept}"
        else:
            with open(kept[0]) as f:
                if f.read() != CUT:
                    failure = f"{kept[0]} does not hold the cut file"
        status = close_and_wait(game, window)
        if failure is None:
            with open(os.path.join(folder, "options.cfg")) as f:
                written = f.read()
            if "fullscreen=1\n" not in written or "music=0.750\n" not in written or not written.endswith("\n"):
                failure = f"the quit wrote no whole options.cfg of the defaults:\n{written}"
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "a cut options.cfg was logged, kept aside and replaced by the defaults; "
                  "exit status 0")


if __name__ == "__main__":
    sys.exit(main())
