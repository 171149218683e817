"""Restart and Delete ask before they act. Anna picks the key into the bar.
The menu's Restart asks (its buttons give way to the question); No brings
the menu back and her game is as it was (the key in the bar); a double click
on Yes starts it over (the key lying in the room): Yes closes the menu, so
its second click lands on the room, which does no harm. On the profile screen
Delete asks the same way; No, Escape, and a double click on No (whose second
click lands on Delete, which asks again; Escape answers that) keep Anna
named and selected with her save, and select no other profile. A double
click on Yes deletes her with her save and leaves no profile selected: its
second click lands on Back, which asks for a name (the game in play is no
one's). Continue then asks for a name too, and so does Back again: the
screen stays up. Once Tom is named into the empty slot, Back plays his own
fresh game (the key lying in the room), saved as his, never the deleted
profile's (the key in the bar)."""
import os
import shutil
import sys
import tempfile

from first_start import asks_for_name
from damaged_save import wait_for_file
from profile_games import DELETE_NO, MENU_NO, MENU_RESTART, NAME_TOM, PROFILE_2, PROFILES_BACK, YES, ProfilePlayer
from strova_e2e import (CONTINUE, PROFILE_1, PROFILE_SCREEN, close_and_wait, ending, find_window, start_game,
                        state_folder)

DELETE = (1024, 1048)
MENU_BACK = (1024, 1188)


def check_anna_kept(player, save, after):
    player.wait(f"profile screen after {after}", player.buttons(True), 30)
    player.wait(f"Anna still named after {after}", player.named(PROFILE_1[1]), 30)
    player.wait(f"Anna still selected after {after}", player.ticked(PROFILE_1[1]), 30)
    if player.ticked(PROFILE_2[1])(player.shot):
        raise AssertionError(f"profile 2 is selected after {after}")
    if not os.path.exists(save):
        raise AssertionError(f"{after} removed {save}")


def play(player, save):
    player.wait_for_fresh_room("Anna")
    player.pick_key("Anna")

    player.open_menu()
    player.ask(MENU_RESTART, "Restart")
    player.screen.click(*MENU_NO)
    player.wait("menu after No to Restart", player.buttons(True), 30)
    player.screen.click(*MENU_BACK)
    player.wait_for_key_in_bar("Anna after No to Restart")

    player.open_menu()
    player.ask(MENU_RESTART, "Restart")
    player.double_click(*YES)
    player.wait_for_fresh_room("Anna after Yes to Restart")
    player.pick_key("Anna after Yes to Restart")

    player.open_profiles()
    player.ask(DELETE, "Delete")
    player.screen.click(*DELETE_NO)
    check_anna_kept(player, save, "No to Delete")

    player.ask(DELETE, "Delete")
    player.escape()
    check_anna_kept(player, save, "Escape to Delete")

    # The second click of the double click asks again, which Escape answers
    # (the events reach the game in order).
    player.ask(DELETE, "Delete")
    player.double_click(*DELETE_NO)
    player.escape()
    check_anna_kept(player, save, "a double click on No to Delete")

    player.ask(DELETE, "Delete")
    player.double_click(*YES)
    player.wait("profile screen after Yes to Delete", player.buttons(True), 30)
    player.wait("profile 1 without a name after Delete", lambda s: not player.named(PROFILE_1[1])(s), 30)
    player.wait("request for a name after the second click, on Back", asks_for_name(player.screen), 30)
    shot = player.shot
    for button, number in ((PROFILE_1, 1), (PROFILE_2, 2)):
        if player.ticked(button[1])(shot):
            raise AssertionError(f"profile {number} is selected after the delete, though no profile has a name")
    if os.path.exists(save):
        raise AssertionError(f"Yes to Delete left {save}")

    # A name chosen clears the request: Continue and Back each bring it back.
    no_request = lambda s: not asks_for_name(player.screen)(s)
    player.choose_name(NAME_TOM, "Tom")
    player.wait("request for a name cleared by a name", no_request, 30)
    player.screen.click(*CONTINUE)
    player.wait("request for a name after Continue without a profile", asks_for_name(player.screen), 30)
    player.screen.click(*NAME_TOM)
    player.wait("request for a name cleared by the name again", no_request, 30)
    player.screen.click(*PROFILES_BACK)
    player.wait("request for a name after Back without a profile", asks_for_name(player.screen), 30)
    player.wait("profile screen still up after Back", player.shows(PROFILE_SCREEN), 30)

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
    return ending(failure, status, "Restart and Delete asked first: No, Escape and a double click on No changed "
                  "nothing, a double click on Yes acted once; after the delete no profile was selected and "
                  "Continue and Back asked for a name; Back after naming a new profile played its own saved game; "
                  "exit status 0")


if __name__ == "__main__":
    sys.exit(main())
