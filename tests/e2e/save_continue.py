"""The demo continues where the player left it: the first start names
profile 1 Anna and continues into her game in the lantern room (start_game);
the brass key is picked into the bar and the stair door leads to the
landing (the scene switch saves the game). There the vase is burst, and the
window closed at once (the close saves what was played since the switch).
The game is started again on the same state folder and brings back her game
by itself: the landing without its vase and with the key in the bar.

Run twice: with the demo as it is (binary saves) and with a copy whose
data/game.cfg asks for XML saves and lazily loaded scenes (the autosave)."""
import os
import shutil
import sys
import tempfile

from strova_e2e import (CONTINUE, CREATE, MENU, MENU_TOLERANCE, NAME_ANNA, NAME_LEFT, NAME_RIGHT, PROFILE_1,
                        PROFILE_SCREEN, TICK_X, Screen, close_and_wait, describe_game, ending, find_window, game_output,
                        is_brass, keep_shot, name_in_field, shows_steadily, start_game, wait_for_shot)


def near(rgb, expected, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def steady_at(screen, point, test):
    """An accept for wait_for_shot: the colour at the logical point passes
    the test and is the same in two pictures in a row (what moves there,
    a piece flying or landing, has come to rest)."""
    last = {}

    def accept(shot):
        found = screen.pixel(shot, *point)
        steady = last.get("found") == found
        last["found"] = found
        return steady and test(found)
    return accept


LANTERN_ROOM = [((330, 800), (107, 74, 46)), ((700, 400), (53, 56, 66))]
STAIR_LANDING = [((1040, 640), (201, 161, 60)), ((700, 400), (75, 79, 92))]
# A room fades in after a scene switch, and the game drops clicks until it
# has; it shows its colours exactly only once the fade has ended.
AT_REST = 0
# The HUD's menu button, the menu's and the profile screen's buttons.
MENU_BUTTON = (130, 1340)
MENU_PROFILES = (1024, 488)
# The bar slid in (its gold top edge and its ground) and slid out (the floor
# at the same points).
BAR_IN = [((284, 1404), (138, 106, 50)), ((400, 1432), (59, 42, 28))]
BAR_OUT = [((284, 1404), (74, 54, 38)), ((400, 1432), (74, 54, 38))]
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

    def at_rest(self, probes):
        return shows_steadily(self.screen, probes, AT_REST)

    def ticked(self, y):
        """The profile screen's tick right of the button at height y: a gold
        tick on a dark disc; the tick crosses some of these points."""
        points = [(TICK_X + 12, y), (TICK_X - 12, y), (TICK_X, y - 12), (TICK_X, y + 12)]
        return lambda shot: any(is_brass(self.screen.pixel(shot, *p)) for p in points)

    def named(self, y):
        """A name written on the profile button at height y: light letters
        right of its middle, where an unnamed profile's button is bare."""
        points = [(x, y + dy) for x in range(NAME_LEFT, NAME_RIGHT, 2) for dy in range(-10, 12, 2)]
        return lambda shot: any(self.screen.pixel(shot, *p)[0] > 150 for p in points)

    def open_menu(self):
        self.screen.click(*MENU_BUTTON)
        self.wait("menu", shows_steadily(self.screen, MENU, MENU_TOLERANCE), 60)

    def open_profiles(self):
        self.open_menu()
        self.screen.click(*MENU_PROFILES)
        self.wait("profile screen", shows_steadily(self.screen, PROFILE_SCREEN, MENU_TOLERANCE), 60)

    def choose(self, button, name, accept):
        """Clicks a button of the profile screen and waits for the mark that
        shows the click was taken."""
        self.screen.click(*button)
        self.wait(name, accept, 30)

    def continue_profile(self, name_it):
        """Menu, profile screen, (a name,) Continue."""
        self.open_profiles()
        if name_it:
            self.choose(NAME_ANNA, "name Anna in the field", name_in_field(self.screen))
            self.choose(CREATE, "name of profile 1", self.named(PROFILE_1[1]))
        self.screen.click(*CONTINUE)

    def wait_for_key_landed(self, name):
        """The key has flown into the bar's first place and the pick is over:
        the bar stays in while an item flies or lands, and slides out once
        the pick is over (the pointer being away from the bar)."""
        self.wait(name, lambda s: is_brass(self.screen.pixel(s, *FIRST_PLACE)), 30)
        self.wait(f"bar slid out after the {name}", self.at_rest(BAR_OUT), 30)

    def show_bar(self):
        # The pointer at the bottom edge brings the bar in.
        self.screen.move(FIRST_PLACE[0], 1530)


def play(binary, data_folder, state_home):
    game, _ = start_game(binary, data_folder, state_home)
    try:
        player = Player(game, find_window(game))
        player.wait("lantern room of the saving game", player.at_rest(LANTERN_ROOM))
        player.screen.click(*KEY_IN_ROOM)
        player.wait_for_key_landed("key in the bar")
        player.screen.click(*STAIR_DOOR)
        player.wait("stair landing", player.at_rest(STAIR_LANDING))
        vase = player.screen.pixel(player.shot, *VASE)
        player.screen.click(*VASE)
        player.screen.move(*AWAY)
        # The pieces fly over the vase's place: the same colour there in two
        # pictures in a row is the wall behind the gone vase.
        player.wait("vase burst", steady_at(player.screen, VASE, lambda c: not near(c, vase)), 30)
        without_vase = player.screen.pixel(player.shot, *VASE)
        # Closed while the burst may still be under way: the vase stays gone.
        status = close_and_wait(game, player.window)
        if status != 0:
            raise AssertionError(f"the first run ended with status {status}")

        game, _ = start_game(binary, data_folder, state_home)
        player = Player(game, find_window(game))
        player.wait("stair landing at the next start", player.shows(STAIR_LANDING))
        player.screen.move(*AWAY)
        player.wait("stair landing without its vase at the next start",
                    lambda s: near(player.screen.pixel(s, *VASE), without_vase, 12), 30)
        player.show_bar()
        player.wait("key in the bar at the next start", lambda s: is_brass(player.screen.pixel(s, *FIRST_PLACE)), 30)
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
    return ending(failure, status, "the next start brought back the stair landing without its vase and with the key "
                  "in the bar, with binary and XML saves; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
