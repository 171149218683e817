"""Restart and Delete ask before they act. Anna picks the key into the bar.
The menu's Restart asks (its buttons give way to the question); No brings
the menu back and her game is as it was (the key in the bar); Yes starts it
over (the key lying in the room). On the profile screen Delete asks the same
way; No keeps Anna named and selected; Yes deletes her with her save and
leaves no profile selected. Continue then asks for a name, and Back does too
(the game in play is no one's): the screen stays up. Once Tom is named
into the empty slot, Back plays his own fresh game (the key lying in the
room), saved as his, never the deleted profile's (the key in the bar)."""
import os
import shutil
import sys
import tempfile

from first_start import asks_for_name
from damaged_save import wait_for_file
from profile_games import MENU_RESTART, NAME_TOM, NO, PROFILE_2, PROFILES_BACK, YES, ProfilePlayer
from strova_e2e import (CONTINUE, MENU, MENU_TOLERANCE, PROFILE_1, PROFILE_SCREEN, close_and_wait, ending,
                        find_window, shows_steadily, start_game, state_folder)

DELETE = (1024, 1048)
MENU_BACK = (1024, 1188)


def play(player, save):
    player.wait_for_fresh_room("Anna")
    player.pick_key("Anna")

    player.open_menu()
    player.ask(MENU_RESTART, "Restart")
    player.screen.click(*NO)
    player.wait("menu after No to Restart", player.buttons(True), 30)
    player.screen.click(*MENU_BACK)
    player.wait_for_key_in_bar("Anna after No to Restart")

    player.open_menu()
    player.ask(MENU_RESTART, "Restart")
    player.screen.click(*YES)
    player.wait_for_fresh_room("Anna after Yes to Restart")
    player.pick_key("Anna after Yes to Restart")

    player.open_profiles()
    player.ask(DELETE, "Delete")
    player.screen.click(*NO)
    player.wait("profile screen after No to Delete", player.buttons(True), 30)
    player.wait("Anna still named after No", player.named(PROFILE_1[1]), 30)
    player.wait("Anna still selected after No", player.ticked(PROFILE_1[1]), 30)
    if not os.path.exists(save):
        raise AssertionError(f"No to Delete removed {save}")

    player.ask(DELETE, "Delete")
    player.screen.click(*YES)
    player.wait("profile screen after Yes to Delete", player.buttons(True), 30)
    player.wait("profile 1 without a name after Delete", lambda s: not player.named(PROFILE_1[1])(s), 30)
    shot = player.shot
    for button, number in ((PROFILE_1, 1), (PROFILE_2, 2)):
        if player.ticked(button[1])(shot):
            raise AssertionError(f"profile {number} is selected after the delete, though no profile has a name")
    if os.path.exists(save):
        raise AssertionError(f"Yes to Delete left {save}")

    player.screen.click(*CONTINUE)
    player.wait("request for a name after Continue without a profile", asks_for_name(player.screen), 30)
    player.screen.click(*PROFILES_BACK)
    player.wait("profile screen still up after Back", shows_steadily(player.screen, PROFILE_SCREEN,
                                                                    MENU_TOLERANCE), 30)

    player.choose_name(NAME_TOM, "Tom")
    player.create(PROFILE_1, 1)
    player.screen.click(*PROFILES_BACK)
    player.wait_for_fresh_room("Tom after Back")
    tom_save = os.path.join(os.path.dirname(save), "profile_Tom_se.sav")
    wait_for_file(tom_save, "Tom's save of his fresh game")


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-questions-")
    failure = None
    status = 0
    try:
        game, _ = start_game(binary, demo, state_home)
        try:
            player = ProfilePlayer(game, find_window(game))
            play(player, os.path.join(state_folder(state_home), "profile_Anna_se.sav"))
            status = close_and_wait(game, player.window)
        finally:
            if game.poll() is None:
                game.kill()
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, status, "Restart and Delete asked first: No changed nothing, Yes acted; after the delete "
                  "no profile was selected and Continue asked for a name; Back after naming a new profile "
                  "played its own saved game; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
