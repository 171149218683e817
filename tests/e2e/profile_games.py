"""Each profile plays its own game. Anna (profile 1) continues, picks the
brass key into the bar and stays in the lantern room. Profile 2 is named Tom
and continued in the same run: the game "se" that Anna's game was loaded into
is current, and Tom must get a fresh game of his own (the key in the room,
an empty bar), not Anna's. Tom picks the key too and opens the menu (which
saves his game); its Restart starts his game over: the lantern room with the
key lying in it again. Without picking it he goes down to the stair landing
and the window is closed (the quit saves his game there). A second run
continues Tom (still selected): his restarted game comes back (the stair
landing, an empty bar), neither his first game nor a fresh one. Then Anna is
continued again while Tom's game is current and her own comes back (the key
in the bar, the room without it)."""
import os
import shutil
import sys
import tempfile
import time

from save_continue import (CONTINUE, CREATE, FIRST_PLACE, KEY_IN_ROOM, LANTERN_ROOM, MENU_BUTTON, MENU_PROFILES,
                           NAME_ANNA, STAIR_DOOR, STAIR_LANDING, Player, is_brass)
from strova_e2e import (WindowShot, close_and_wait, ending, find_window, game_output, keep_shot, shows_steadily,
                        start_game)

NAME_TOM = (1024, 488)
PROFILE_1 = (1024, 768)
PROFILE_2 = (1024, 908)
MENU_RESTART = (1024, 908)
# The panel of the menu and of the profile screen; the profile screen's
# Continue button lies below the menu's panel.
PANEL = ((700, 300), (32, 38, 55))
CONTINUE_BUTTON = (CONTINUE, (59, 42, 28))
AWAY = (1900, 300)


class ProfilePlayer(Player):
    """Opens each screen and waits until it shows before clicking on it."""

    def open_menu(self):
        self.screen.click(*MENU_BUTTON)
        self.wait("menu", shows_steadily(self.screen, [PANEL]), 60)
        time.sleep(1.0)

    def open_profiles(self):
        self.open_menu()
        self.screen.click(*MENU_PROFILES)
        self.wait("profile screen", shows_steadily(self.screen, [PANEL, CONTINUE_BUTTON]), 60)
        time.sleep(1.0)  # its buttons take clicks once it has opened

    def click(self, point):
        self.screen.click(*point)
        time.sleep(0.5)

    def key_in_room(self):
        return lambda s: is_brass(self.screen.pixel(s, *KEY_IN_ROOM))

    def wait_for_fresh_room(self, whose):
        """The lantern room with the key lying in it and nothing in the bar."""
        self.wait(f"lantern room of {whose}", self.shows(LANTERN_ROOM))
        self.screen.move(*AWAY)
        self.wait(f"key lying in the lantern room of {whose}", self.key_in_room(), 30)
        self.check_bar_empty(whose)

    def check_bar_empty(self, whose):
        self.show_bar()
        time.sleep(1.5)  # the bar slides in
        shot = WindowShot(self.window)
        if is_brass(self.screen.pixel(shot, *FIRST_PLACE)):
            raise AssertionError(f"the bar of {whose} holds the key of another game; picture kept in "
                                 f"{keep_shot(shot, 'bar of ' + whose)}\n{game_output(self.game)}")
        self.screen.move(*AWAY)

    def wait_for_key_in_bar(self, whose):
        self.wait(f"lantern room of {whose}", self.shows(LANTERN_ROOM))
        self.screen.move(*AWAY)
        self.wait(f"lantern room of {whose} without its key", lambda s: not self.key_in_room()(s), 30)
        self.show_bar()
        self.wait(f"key in the bar of {whose}", lambda s: is_brass(self.screen.pixel(s, *FIRST_PLACE)), 30)
        self.screen.move(*AWAY)

    def pick_key(self, whose):
        self.screen.click(*KEY_IN_ROOM)
        self.wait(f"key picked by {whose}", lambda s: is_brass(self.screen.pixel(s, *FIRST_PLACE)), 30)
        time.sleep(1.0)


def start(binary, demo, state_home):
    game, _ = start_game(binary, demo, state_home)
    try:
        player = ProfilePlayer(game, find_window(game))
        player.wait("lantern room", player.shows(LANTERN_ROOM))
    except BaseException:
        game.kill()
        raise
    return player


def first_run(binary, demo, state_home):
    player = start(binary, demo, state_home)
    try:
        player.open_profiles()
        player.click(NAME_ANNA)
        player.click(CREATE)
        player.click(CONTINUE)
        player.wait_for_fresh_room("Anna")
        player.pick_key("Anna")

        player.open_profiles()
        player.click(PROFILE_2)
        player.click(NAME_TOM)
        player.click(CREATE)
        player.click(CONTINUE)
        player.wait_for_fresh_room("Tom")
        player.pick_key("Tom")

        player.open_menu()
        player.click(MENU_RESTART)
        player.wait_for_fresh_room("Tom after Restart")
        player.screen.click(*STAIR_DOOR)
        player.wait("stair landing of Tom's restarted game", player.shows(STAIR_LANDING))
        time.sleep(1.0)
        return close_and_wait(player.game, player.window)
    finally:
        if player.game.poll() is None:
            player.game.kill()


def second_run(binary, demo, state_home):
    player = start(binary, demo, state_home)
    try:
        player.open_profiles()
        player.click(CONTINUE)
        player.wait("stair landing of Tom's restarted game", player.shows(STAIR_LANDING))
        player.check_bar_empty("Tom's restarted game")

        player.open_profiles()
        player.click(PROFILE_1)
        player.click(CONTINUE)
        player.wait_for_key_in_bar("Anna, continued after Tom")
        return close_and_wait(player.game, player.window)
    finally:
        if player.game.poll() is None:
            player.game.kill()


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-profiles-")
    failure = None
    status = 0
    try:
        status = first_run(binary, demo, state_home)
        if status == 0:
            folder = os.path.join(state_home, "Pellux", "LanternKeeper")
            saves = sorted(name for name in os.listdir(folder) if name.endswith("_se.sav"))
            if saves != ["profile_Anna_se.sav", "profile_Tom_se.sav"]:
                raise AssertionError(f"after the first run the state folder holds the saves {saves}")
            status = second_run(binary, demo, state_home)
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, status, "profile 2 got a fresh game of its own beside profile 1's, Restart started it "
                  "over and the restarted game was saved as its own; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
