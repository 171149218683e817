"""A damaged save. Anna (named at the first start) picks the brass key and
goes down to the stair landing; the window is closed (her save and its
backup are written). Every later start loads her game by itself.

First her save is cut short while its backup is whole: the start puts the
damaged save aside (kept, as it was, under damaged/) and plays the backup's game (the landing, the key in the
bar); closing the window ends the
game cleanly (the content dropped after the failed load once left the
resource cache holding its pictures, and the quit crashed).

Then her save and its backup are both emptied: the start puts both aside
(kept under damaged/), the player is told (the message band at the top of the screen) and, once
the notice has gone, Anna gets a fresh game of her own (the key lying in the
lantern room), in which she picks the key. The next start brings that game
back (the key in the bar): it was saved as hers.

Then, at a later start, the folder takes no save: folders stand where the
game writes its temporary files (which stops root too). The first saves
fail while the start's content makes way for Anna's game; the notice of the
folder that cannot be written, with the folder, must come in her game.

Last, the profiles list itself is cut short beside Anna's whole save: the
list is put aside (kept under damaged/, as it was), Anna comes back by the
name in her save's name, and the player is told (the message band) as the
game starts; then the profile screen asks for a profile, with Anna on
profile 1 and a note naming her. Continued, she plays on in her own game
(the key in the bar)."""
import os
import shutil
import sys
import tempfile
import time

from profile_games import ProfilePlayer
from save_continue import CONTINUE, FIRST_PLACE, PROFILE_1, STAIR_DOOR, STAIR_LANDING, is_brass, near
from strova_e2e import (MENU_TOLERANCE, PROFILE_SCREEN, close_and_wait, ending, find_window, game_output, keep_shot,
                        shows_steadily, start_game)

# The message band's backdrop above its text (the band is centred, whatever
# its text), darker than the wall it covers.
BAND = (1024, 58)
BAND_COLOUR = (39, 42, 55)

# The notice of a folder that takes no save, at rest: its panel, the dark
# field of the folder, its button and its gold rim.
SAVE_NOTICE = [((400, 520), (32, 38, 55)), ((400, 740), (14, 20, 36)), ((800, 900), (59, 42, 28)),
               ((1024, 466), (138, 106, 50))]
FOLDER_FIELD = (range(330, 1720, 4), 740)  # where the folder's light letters stand
# The profile screen's note of the profiles back from a damaged list.
RESTORED_NOTE = [(x, y) for x in range(700, 1350, 4) for y in (1437, 1443, 1449)]


def notice_shown(screen):
    """The band at rest: a wall fading in may pass through its colour."""
    return shows_steadily(screen, [(BAND, BAND_COLOUR)], tolerance=6)


def wait_for_file(path, what, timeout=30.0):
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() > deadline:
            folder = os.path.dirname(path)
            raise AssertionError(f"{what} was never written: {sorted(os.listdir(folder))}")
        time.sleep(0.2)


def kept_aside(folder):
    """The files put aside under the state folder's damaged/: (name, bytes)."""
    found = []
    for root, _, names in os.walk(os.path.join(folder, "damaged")):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found.append((name, f.read()))
    return found


def check_kept_aside(folder, expected, what):
    """Each (name prefix, bytes) of expected matches a file of its own under
    damaged/ (a name taken twice gets a number added)."""
    left = kept_aside(folder)
    for prefix, data in expected:
        match = next((entry for entry in left if entry[0].startswith(prefix) and entry[1] == data), None)
        if match is None:
            listing = [(name, len(data)) for name, data in kept_aside(folder)]
            raise AssertionError(f"{what}: no {prefix} of {len(data)} bytes was kept under damaged/: {listing}")
        left.remove(match)


def start(binary, demo, state_home):
    game, _ = start_game(binary, demo, state_home)
    return ProfilePlayer(game, find_window(game))


def end(player, what):
    status = close_and_wait(player.game, player.window)
    if status != 0:
        raise AssertionError(f"{what}: the game ended with status {status}")


def play(binary, demo, state_home):
    folder = os.path.join(state_home, "Pellux", "LanternKeeper")
    save = os.path.join(folder, "profile_Anna_se.sav")
    backup = os.path.join(folder, "profile_Anna_se.bak")

    player = start(binary, demo, state_home)
    player.wait_for_fresh_room("Anna")
    player.pick_key("Anna")
    player.screen.click(*STAIR_DOOR)
    # The switch to the landing saved her game, the save before it kept as
    # the backup; the quit comes once the landing is at rest.
    player.wait("stair landing at rest", shows_steadily(player.screen, STAIR_LANDING, 4))
    wait_for_file(backup, "the backup of the save at the switch to the landing")
    end(player, "the first run")
    if not (os.path.exists(save) and os.path.exists(backup)):
        raise AssertionError(f"the first run left no save and backup: {sorted(os.listdir(folder))}")

    with open(save, "r+b") as f:
        f.truncate(20)
        f.seek(0)
        cut = f.read()
    player = start(binary, demo, state_home)
    # The backup is the save of the switch to the landing.
    player.wait("stair landing of Anna's backup", player.shows(STAIR_LANDING))
    player.show_bar()
    player.wait("key in the bar of Anna's backup", lambda s: is_brass(player.screen.pixel(s, *FIRST_PLACE)), 30)
    end(player, "the run that loaded the backup")
    kept = [("profile_Anna_se.sav", cut)]
    check_kept_aside(folder, kept, "the cut save")

    for path in (save, backup):
        open(path, "w").close()
    player = start(binary, demo, state_home)
    band_shown = lambda s: near(player.screen.pixel(s, *BAND), BAND_COLOUR, 6)
    player.wait("notice of the damaged save", notice_shown(player.screen), 60)
    # Once the notice has been read the fresh game comes in: the notice
    # goes, and entering the fresh game's first room saves it.
    player.wait("end of the notice", lambda s: not band_shown(s), 30)
    wait_for_file(save, "the fresh game's save", 60)
    player.wait_for_fresh_room("Anna after her saves were put aside")
    player.pick_key("Anna after her saves were put aside")
    end(player, "the run with both saves damaged")
    kept += [("profile_Anna_se", b""), ("profile_Anna_se", b"")]
    check_kept_aside(folder, kept, "the emptied save and backup")

    player = start(binary, demo, state_home)
    player.wait_for_key_in_bar("Anna's game begun after her saves were put aside")
    end(player, "the run that brought Anna's game back")

    blockers = [os.path.join(folder, name)
                for name in ("keepsakes_store.xml.temp", "profiles.temp", "profile_Anna_se.temp")]
    for path in blockers:
        os.makedirs(path)
    player = start(binary, demo, state_home)
    player.wait("notice of the folder that takes no save", shows_steadily(player.screen, SAVE_NOTICE, 8), 60)
    xs, y = FOLDER_FIELD
    if sum(1 for x in xs if min(player.screen.pixel(player.shot, x, y)) > 150) < 10:
        raise AssertionError(f"the notice shows no folder; picture kept in {keep_shot(player.shot, 'save notice')}")
    end(player, "the run with a folder that takes no save")
    told = [line for line in game_output(player.game, 4000).splitlines() if "the player is told" in line]
    if len(told) != 1 or not told[0].endswith(f"cannot be saved in {folder}; the player is told by the content \"se\""):
        raise AssertionError(f"the folder that takes no save was not told once by Anna's game: {told}")
    for path in blockers:
        os.rmdir(path)

    list_path = os.path.join(folder, "profiles.sav")
    with open(list_path, "rb") as f:
        whole_list = f.read()
    cut_list = whole_list[:len(whole_list) // 2]
    with open(list_path, "wb") as f:
        f.write(cut_list)
    game, _ = start_game(binary, demo, state_home)
    player = ProfilePlayer(game, find_window(game))
    # Told as the game starts: waited for at once, as it shows for a few
    # seconds only.
    player.wait("notice of the damaged profiles list", notice_shown(player.screen), 60)
    # Then a profile is asked for before anything is played: Anna is back,
    # and the screen says so.
    player.wait("profile screen after the notice", shows_steadily(player.screen, PROFILE_SCREEN, MENU_TOLERANCE), 30)
    player.wait("Anna's name on profile 1", player.named(PROFILE_1[1]), 10)
    if sum(1 for p in RESTORED_NOTE if min(player.screen.pixel(player.shot, *p)) > 150) < 10:
        raise AssertionError(f"no note of the profiles back; picture kept in {keep_shot(player.shot, 'note')}")
    if not os.path.exists(save):
        raise AssertionError(f"Anna's whole save was put aside with the list: {sorted(os.listdir(folder))}")
    player.select_profile(PROFILE_1, 1)
    player.screen.click(*CONTINUE)
    player.wait_for_key_in_bar("Anna back from the damaged list")
    end(player, "the run with the damaged profiles list")
    kept += [("profiles.sav", cut_list)]
    check_kept_aside(folder, kept, "the damaged profiles list")


def main():
    binary, demo = sys.argv[1], sys.argv[2]
    state_home = tempfile.mkdtemp(prefix="strova-state-damaged-")
    failure = None
    try:
        play(binary, demo, state_home)
    except AssertionError as error:
        failure = str(error)
    finally:
        shutil.rmtree(state_home, ignore_errors=True)
    return ending(failure, 0, "a damaged save gave way to its backup, and a save damaged with its backup to a "
                  "fresh game of the profile's own, with a notice; a folder that takes no save was told in the "
                  "profile's game, with the folder; a damaged profiles list was told and gave Anna back with her game; "
                  "every run ended with status 0")


if __name__ == "__main__":
    sys.exit(main())
