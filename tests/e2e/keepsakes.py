"""The demo's keepsakes survive a restart: the game script keeps what the
player has done in a data store of the state folder. The first run finds no
store and starts with the lantern lit; a click puts the lantern out and the
store is written in the background. Closing the window ends the game
cleanly, and the second run, over the same state folder, reads the store
back and enters the lantern room with its lantern out, counting two
starts."""
import os
import sys
import tempfile

from strova_e2e import Screen, close_and_wait, find_window, start_game, wait_for_shot

LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
LANTERN = (900, 1120)  # the lantern's glass
AWAY = (1900, 100)  # nothing sampled under the pointer
LIT = (207, 216, 220)
OUT = (122, 136, 147)


def near(rgb, expected, tolerance=20):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def stored(state_home):
    path = os.path.join(state_home, "Pellux", "LanternKeeper", "keepsakes_store.xml")
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def run(binary, data_folder, state_home, lantern, click):
    """One run: waits for the lantern room with the lantern as given, clicks
    it when asked and waits for the other look, closes the game; a failure
    text or None."""
    game, _ = start_game(binary, data_folder, state_home=state_home)
    failure = None
    try:
        window = find_window(game)
        screen = Screen(window)

        def room_with(colour):
            return lambda shot: (all(near(screen.pixel(shot, *p), c, 30) for p, c in LANTERN_ROOM)
                                 and near(screen.pixel(shot, *LANTERN), colour))

        # The game draws its pointer: it waits away from the sampled places.
        screen.move(*AWAY)
        shot, shown = wait_for_shot(window, room_with(lantern), timeout=90.0)
        if shown and click:
            screen.click(*LANTERN)
            screen.move(*AWAY)
            shot, shown = wait_for_shot(window, room_with(OUT), timeout=30.0)
        if not shown:
            path = os.path.join(tempfile.gettempdir(), "strova-keepsakes.ppm")
            shot.save_ppm(path)
            failure = f"the lantern room never showed as expected: lantern {screen.pixel(shot, *LANTERN)}; picture kept in {path}"
        status = close_and_wait(game, window)
        if failure is None and status != 0:
            failure = f"game ended with status {status}"
    finally:
        if game.poll() is None:
            game.kill()
    return failure


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-")
    failure = run(binary, data_folder, state_home, LIT, click=True)
    first = stored(state_home)
    if failure is None and ('<lantern_out data="1|1" />' not in first or '<starts data="1|1" />' not in first):
        failure = f"the first run left this store:\n{first}"
    if failure is None:
        failure = run(binary, data_folder, state_home, OUT, click=False)
    second = stored(state_home)
    if failure is None and '<starts data="1|2" />' not in second:
        failure = f"the second run left this store:\n{second}"
    if failure:
        print(failure)
        return 1
    print("the lantern put out in the first run was out in the second; two starts counted; exit status 0 twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
