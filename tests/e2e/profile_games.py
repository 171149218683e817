"""Each profile plays its own game. Anna (profile 1, named at the first
start) picks the brass key into the bar and stays in the lantern room. Profile 2 is named Tom
and continued in the same run: the game "se" that Anna's game was loaded into
is current, and Tom must get a fresh game of his own (the key in the room,
an empty bar), not Anna's. Tom picks the key too and opens the menu (which
saves his game); its Restart, answered yes, starts his game over: the
lantern room with the key lying in it again. Without picking it he goes down
to the stair landing and the window is closed (the quit saves his game
there). A second run starts in Tom's game (still selected): his restarted
game comes back (the stair landing, an empty bar), neither his first game
nor a fresh one. Then Anna is continued while Tom's game is current and her
own comes back (the key in the bar, the room without it). Tom is then
selected in her game and Back brings his own game (his landing), whose
Restart starts it over; he goes down to the landing and the window is
closed. A third run starts on Tom's
landing; Anna chosen and Tom again, Back leaves him there. Anna continued
then brings her own game back (the key in the bar): Tom's being chosen in
it lost nothing of hers."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from save_continue import (BAR_IN, CONTINUE, CREATE, FIRST_PLACE, KEY_IN_ROOM, LANTERN_ROOM, NAME_ANNA, PROFILE_1,
                           STAIR_DOOR, STAIR_LANDING, Player, is_brass)
from strova_e2e import (MENU, MENU_TOLERANCE, close_and_wait, ending, find_window, game_output, keep_shot,
                        move_and_wait_for_pointer, name_in_field, shows_steadily, start_game, state_folder)

NAME_TOM = (1024, 488)
# The yes/no question that takes the place of the menu's and the profile
# screen's buttons: the top button (Options, Name: Anna) near its left edge
# shows its dark brown face, or the panel's night blue while the question
# is up. Yes stands on both screens' Back; No on the menu's Restart and on
# the profile screen's Delete.
TOP_BUTTON = (800, 348)
BUTTON_FACE = (59, 42, 28)
PANEL = (26, 34, 56)
YES = (1024, 1188)
MENU_NO = (1024, 908)
DELETE_NO = (1024, 1048)
PROFILE_2 = (1024, 908)
MENU_RESTART = (1024, 908)
PROFILES_BACK = (1024, 1188)
MENU_BACK = (1024, 1188)
AWAY = (1900, 300)
# A player's double click: the second press follows the first well inside
# a desktop's double-click time, and a frame or more after it.
DOUBLE_CLICK_GAP = 0.2


class ProfilePlayer(Player):
    """Opens each screen and waits until it shows before clicking on it, and
    after each click on the profile screen waits for what shows it taken."""

    def choose_name(self, button, name):
        self.choose(button, f"name {name} in the field", name_in_field(self.screen))

    def select_profile(self, button, number):
        self.choose(button, f"tick of profile {number}", self.ticked(button[1]))

    def create(self, button, number):
        """Create makes a new profile of the chosen name and selects it;
        the button is the profile's slot, which shows the name once taken."""
        self.choose(CREATE, f"name of profile {number}", self.named(button[1]))

    def double_click(self, x, y):
        """Two quick presses and releases at logical (x, y)."""
        # The game draws its pointer there once it has handled the move:
        # the presses then land where they are meant to.
        move_and_wait_for_pointer(self.window, self.screen, (x, y), f"at ({x}, {y}) for a double click", self.game)
        for press in range(2):
            if press:
                time.sleep(DOUBLE_CLICK_GAP)
            subprocess.run(["xdotool", "mousedown", "--window", str(self.window), "1"], check=True)
            time.sleep(0.05)
            subprocess.run(["xdotool", "mouseup", "--window", str(self.window), "1"], check=True)

    def escape(self):
        subprocess.run(["xdotool", "key", "--window", str(self.window), "Escape"], check=True)

    def key_in_room(self):
        return lambda s: is_brass(self.screen.pixel(s, *KEY_IN_ROOM))

    def wait_for_fresh_room(self, whose):
        """The lantern room with the key lying in it and nothing in the bar."""
        self.wait(f"lantern room of {whose}", self.at_rest(LANTERN_ROOM))
        self.screen.move(*AWAY)
        self.wait(f"key lying in the lantern room of {whose}", self.key_in_room(), 30)
        self.check_bar_empty(whose)

    def check_bar_empty(self, whose):
        self.show_bar()
        self.wait(f"bar of {whose}", self.at_rest(BAR_IN), 30)
        shot = self.shot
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

    def buttons(self, shown):
        """An accept: the screen's buttons are up (shown) or have given way
        to its question."""
        colour = BUTTON_FACE if shown else PANEL
        return shows_steadily(self.screen, [(TOP_BUTTON, colour)], 12)

    def ask(self, button, where):
        """Clicks a button that asks first and waits for its question."""
        self.screen.click(*button)
        self.wait(f"question of {where}", self.buttons(False), 30)

    def restart_to_landing(self, whose):
        """The menu's Restart, answered yes, then down to the stair landing,
        where the quit saves the game once the landing is at rest."""
        self.ask(MENU_RESTART, "Restart")
        self.screen.click(*YES)
        self.wait_for_fresh_room(whose)
        self.screen.click(*STAIR_DOOR)
        self.wait(f"stair landing of {whose}", self.at_rest(STAIR_LANDING))

    def start_on_landing(self, whose):
        """The start brings back the selected profile's game, saved on the
        stair landing with nothing in the bar."""
        self.wait(f"stair landing of {whose}", self.at_rest(STAIR_LANDING))
        self.check_bar_empty(whose)

    def start_new_profile(self, name_button, name, button, number):
        """Creates a profile of the name in the selected slot (which has
        none), continues into its fresh game and picks the key there."""
        self.choose_name(name_button, name)
        self.create(button, number)
        self.screen.click(*CONTINUE)
        self.wait_for_fresh_room(name)
        self.pick_key(name)

    def pick_key(self, whose):
        self.screen.click(*KEY_IN_ROOM)
        self.wait_for_key_landed(f"key picked by {whose}")


def play(binary, demo, state_home, steps):
    """Starts the game, plays the steps and closes the window once."""
    game, _ = start_game(binary, demo, state_home)
    try:
        player = ProfilePlayer(game, find_window(game))
        player.folder = state_folder(state_home)
        steps(player)
        return close_and_wait(player.game, player.window)
    finally:
        if game.poll() is None:
            game.kill()


def first_run(player):
    player.wait_for_fresh_room("Anna")
    player.pick_key("Anna")

    player.open_profiles()
    player.select_profile(PROFILE_2, 2)
    player.start_new_profile(NAME_TOM, "Tom", PROFILE_2, 2)

    player.open_menu()
    player.restart_to_landing("Tom's restarted game")


def second_run(player):
    player.start_on_landing("Tom's restarted game")

    player.open_profiles()
    player.select_profile(PROFILE_1, 1)
    player.screen.click(*CONTINUE)
    player.wait_for_key_in_bar("Anna, continued after Tom")

    # Tom is selected while Anna's game plays: Back brings his own game
    # (Anna's is not saved as his), and the menu's Restart starts it over:
    # the fresh game is his, and saved as his.
    player.open_profiles()
    player.select_profile(PROFILE_2, 2)
    player.screen.click(*PROFILES_BACK)
    player.start_on_landing("Tom, back from the profile screen in Anna's game")
    anna_save = os.path.join(player.folder, "profile_Anna_se.sav")
    if not os.path.exists(anna_save):
        raise AssertionError(f"choosing Tom in Anna's game lost {anna_save}")
    player.open_menu()
    player.restart_to_landing("Tom's game restarted from Anna's")


def third_run(player):
    player.start_on_landing("Tom's game restarted from Anna's")

    # Another profile chosen and then the one in play again: Back just
    # closes the screen, back to the menu it was opened from (a game brought
    # in would close that too), and Tom stays on his landing.
    player.open_profiles()
    player.select_profile(PROFILE_1, 1)
    player.select_profile(PROFILE_2, 2)
    player.screen.click(*PROFILES_BACK)
    player.wait("menu after Back with the profile in play chosen again",
                shows_steadily(player.screen, MENU, MENU_TOLERANCE), 30)
    player.screen.click(*MENU_BACK)
    player.start_on_landing("Tom, back after choosing Anna and him again")

    # Anna's game, in which Tom was chosen in the run before, is still hers.
    player.open_profiles()
    player.select_profile(PROFILE_1, 1)
    player.screen.click(*CONTINUE)
    player.wait_for_key_in_bar("Anna, continued after Tom was chosen in her game")


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-profiles-")
    failure = None
    status = 0
    try:
        status = play(binary, demo, state_home, first_run)
        if status == 0:
            folder = os.path.join(state_home, "Pellux", "LanternKeeper")
            saves = sorted(name for name in os.listdir(folder) if name.endswith("_se.sav"))
            if saves != ["profile_Anna_se.sav", "profile_Tom_se.sav"]:
                raise AssertionError(f"after the first run the state folder holds the saves {saves}")
            status = play(binary, demo, state_home, second_run)
        if status == 0:
            status = play(binary, demo, state_home, third_run)
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, status, "profile 2 got a fresh game of its own beside profile 1's, Restart started it "
                  "over and the restarted game was saved as its own, also when chosen in profile 1's game; "
                  "exit status 0")


if __name__ == "__main__":
    sys.exit(main())
