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

from strova_e2e import (Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot,
                        open_menu_in_lantern_room, start_game)
from save_continue import xml_copy

MENU_PROFILES = (1024, 488)
CREATE = (1024, 628)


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


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    copy = xml_copy(data_folder)
    game, state_home = start_game(binary, copy)
    failure = None
    status = 0
    try:
        window = find_window(game)
        screen = Screen(window)
        open_menu_in_lantern_room(window, screen)
        screen.click(*MENU_PROFILES)
        time.sleep(1.5)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True)
        subprocess.run(["xdotool", "type", "--delay", "120", "Zed Q"], check=True)
        time.sleep(0.5)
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
