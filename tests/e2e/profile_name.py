"""A new player names a profile with the keyboard: the HUD's menu button
opens the menu, the profile screen's empty name field takes the keys as the
screen opens (no press on it, no listed name chosen first), and Create
writes the name typed
into the profiles list on disk (a copy of the demo keeping its saves as XML,
where the name can be read). The field takes letters and digits only, so
"Zed Q" is kept as "ZedQ". Closing the window ends the game cleanly."""
import os
import shutil
import subprocess
import sys
import time
import zipfile

from strova_e2e import (FIELD_MIDDLE, MENU_TOLERANCE, Screen, WindowShot, close_and_wait, ending, find_window,
                        game_output, keep_shot, name_left_edge, open_menu_in_lantern_room, shows_steadily, start_game,
                        wait_for_shot)
from save_continue import CREATE, MENU_PROFILES, PROFILE_SCREEN, xml_copy

def saved_names(state_home):
    """The bytes of every file the game keeps in its state folder, those of
    a zipped save unpacked."""
    found = b""
    for folder, _, files in os.walk(state_home):
        for name in files:
            path = os.path.join(folder, name)
            try:
                if zipfile.is_zipfile(path):
                    with zipfile.ZipFile(path) as packed:
                        found += b"".join(packed.read(member) for member in packed.namelist())
                else:
                    with open(path, "rb") as f:
                        found += f.read()
            except (OSError, zipfile.BadZipFile):  # being rewritten
                pass
    return found


def wait_for_name(state_home, name, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if name in saved_names(state_home):
            return True
        time.sleep(0.3)
    return False


def shows_whole_name(screen):
    """An accept for wait_for_shot: the field holds a few letters (not just
    the caret) and their left edge stayed put between two pictures. The name
    grows to both sides as keys arrive, so a still edge means the game took
    the last key; the caret blinks at the right end, so only the left edge
    is compared."""
    last = {}

    def accept(shot):
        edge = name_left_edge(screen, shot)
        steady = last.get("edge") == edge
        last["edge"] = edge
        return steady and edge is not None and edge < FIELD_MIDDLE - 20
    return accept


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    copy = xml_copy(data_folder)
    game, state_home = start_game(binary, copy)
    failure = None
    status = 0
    try:
        window = find_window(game)
        screen = Screen(window)
        open_menu_in_lantern_room(window, screen, game)
        screen.click(*MENU_PROFILES)
        shot, shown = wait_for_shot(window, shows_steadily(screen, PROFILE_SCREEN, MENU_TOLERANCE), 60.0)
        if not shown:
            raise AssertionError(f"the profile screen never opened; picture kept in "
                                 f"{keep_shot(shot, 'profile screen')}\n{game_output(game)}")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True)
        subprocess.run(["xdotool", "type", "--delay", "120", "Zed Q"], check=True)
        shot, shown = wait_for_shot(window, shows_whole_name(screen), 30.0)
        if not shown:
            raise AssertionError(f"the name field never showed the typed name; picture kept in "
                                 f"{keep_shot(shot, 'profile name')}\n{game_output(game)}")
        screen.click(*CREATE)
        if not wait_for_name(state_home, b"ZedQ"):
            found = saved_names(state_home)
            raise AssertionError(f"the profiles list never held the typed name ZedQ "
                                 f"(its state folder holds: {found[:1500]!r}); "
                                 f"picture kept in {keep_shot(WindowShot(window), 'profile name')}\n"
                                 f"{game_output(game)}")
        if b"Zed Q" in saved_names(state_home):
            raise AssertionError("the name field kept a space")
        status = close_and_wait(game, window)
    except AssertionError as error:
        failure = str(error)
    finally:
        if game.poll() is None:
            game.kill()
        shutil.rmtree(copy, ignore_errors=True)
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, status, "typed a name into the empty field; the profiles list holds ZedQ; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
