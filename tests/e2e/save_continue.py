"""The demo continues where the player left it: the HUD's menu button opens
the menu, the profile screen names profile 1 Anna and Continue starts the
saving game in the lantern room; the brass key is picked into the bar and the stair door
leads to the landing (the scene switch saves the game). There the vase is
burst, and the window closed at once (the close saves what was played since
the switch). The game is started again on the same state folder, and
Continue on the profile screen brings back the landing without its vase and
with the key in the bar.

Run twice: with the demo as it is (binary saves) and with a copy whose
data/game.cfg asks for XML saves and lazily loaded scenes (the autosave)."""
import os
import shutil
import sys
import tempfile
import time

from strova_e2e import (Screen, WindowShot, close_and_wait, describe_game, ending, find_window, game_output, keep_shot,
                        start_game, wait_for_shot)


def near(rgb, expected, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def is_brass(rgb):
    r, g, b = rgb
    return r > 180 and g > 130 and r - b > 70


LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
STAIR_LANDING = [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))]
# The HUD's menu button, the menu's and the profile screen's buttons.
MENU_BUTTON = (130, 1340)
MENU_PROFILES = (1024, 488)
NAME_ANNA = (1024, 348)
CREATE = (1024, 628)
CONTINUE = (1024, 1328)
KEY_IN_ROOM = (680, 1300)
VASE = (1000, 1200)
STAIR_DOOR = (420, 900)
FIRST_PLACE = (284, 1468)
# Nothing the walk looks at lies here; the game draws its pointer here.
AWAY = (1900, 300)


def xml_copy(demo):
    """A copy of the demo (links to its files) whose settings ask for XML
    saves and lazy loading."""
    copy = tempfile.mkdtemp(prefix="strova-xml-demo-")
    for name in os.listdir(demo):
        if name != "data":
            os.symlink(os.path.join(demo, name), os.path.join(copy, name))
    os.mkdir(os.path.join(copy, "data"))
    for name in os.listdir(os.path.join(demo, "data")):
        if name != "game.cfg":
            os.symlink(os.path.join(demo, "data", name), os.path.join(copy, "data", name))
    with open(os.path.join(demo, "data", "game.cfg")) as f:
        settings = f.read()
    with open(os.path.join(copy, "data", "game.cfg"), "w") as f:
        f.write(settings + "\nserialization.xml=1\nlazy_load=1\n")
    return copy


class Player:
    def __init__(self, game, window):
        self.game = game
        self.window = window
        self.screen = Screen(window)
        self.shot = None

    def shows(self, probes):
        return lambda shot: all(near(self.screen.pixel(shot, *p), c) for p, c in probes)

    def wait(self, name, accept, timeout=90.0):
        self.shot, shown = wait_for_shot(self.window, accept, timeout)
        if not shown:
            path = keep_shot(self.shot, name)
            # A game still running shows where its threads stand: a stuck
            # one and a slow one look alike on the picture.
            state = describe_game(self.game) if self.game.poll() is None else game_output(self.game)
            raise AssertionError(f"the {name} never showed; picture kept in {path}\n{state}")

    def continue_profile(self, name_it):
        """Menu, profile screen, (a name,) Continue."""
        self.screen.click(*MENU_BUTTON)
        time.sleep(1.5)  # the menu opens over a few ticks
        self.screen.click(*MENU_PROFILES)
        time.sleep(1.5)
        if name_it:
            self.screen.click(*NAME_ANNA)
            time.sleep(0.5)
            self.screen.click(*CREATE)
            time.sleep(0.5)
        self.screen.click(*CONTINUE)

    def show_bar(self):
        # The pointer at the bottom edge brings the bar in.
        self.screen.move(FIRST_PLACE[0], 1530)


def play(binary, data_folder, state_home):
    game, _ = start_game(binary, data_folder, state_home)
    try:
        player = Player(game, find_window(game))
        player.wait("lantern room", player.shows(LANTERN_ROOM))
        player.continue_profile(name_it=True)
        # The saving content starts in the lantern room: the menu is gone.
        player.wait("lantern room of the saving game", player.shows(LANTERN_ROOM))
        time.sleep(2.0)
        player.screen.click(*KEY_IN_ROOM)
        player.wait("key in the bar", lambda s: is_brass(player.screen.pixel(s, *FIRST_PLACE)), 30)
        time.sleep(1.0)
        player.screen.click(*STAIR_DOOR)
        player.wait("stair landing", player.shows(STAIR_LANDING))
        time.sleep(1.0)
        vase = player.screen.pixel(WindowShot(player.window), *VASE)
        player.screen.click(*VASE)
        player.screen.move(*AWAY)
        player.wait("vase burst", lambda s: not near(player.screen.pixel(s, *VASE), vase), 30)
        time.sleep(2.0)  # the pieces fall and are gone
        without_vase = player.screen.pixel(WindowShot(player.window), *VASE)
        status = close_and_wait(game, player.window)
        if status != 0:
            raise AssertionError(f"the first run ended with status {status}")

        game, _ = start_game(binary, data_folder, state_home)
        player = Player(game, find_window(game))
        player.wait("lantern room after the restart", player.shows(LANTERN_ROOM))
        player.continue_profile(name_it=False)
        player.wait("stair landing after continue", player.shows(STAIR_LANDING))
        player.screen.move(*AWAY)
        player.wait("stair landing without its vase after continue",
                    lambda s: near(player.screen.pixel(s, *VASE), without_vase, 12), 30)
        player.show_bar()
        player.wait("key in the bar after continue", lambda s: is_brass(player.screen.pixel(s, *FIRST_PLACE)), 30)
        return close_and_wait(game, player.window)
    finally:
        if game.poll() is None:
            game.kill()


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    status = 0
    failure = None
    copy = xml_copy(demo)
    states = []
    try:
        for name, data_folder in (("binary", demo), ("XML", copy)):
            states.append(tempfile.mkdtemp(prefix=f"strova-state-{name}-"))
            status = play(binary, data_folder, states[-1])
            if status != 0:
                failure = f"{name} saves: the game ended with status {status}"
                break
    except AssertionError as error:
        failure = str(error)
    finally:
        for folder in [copy] + states:
            shutil.rmtree(folder, ignore_errors=True)
    return ending(failure, status, "continued on the stair landing without its vase and with the key in the bar, with "
                  "binary and XML saves; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
