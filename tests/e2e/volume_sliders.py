"""The options screen's volume sliders: the HUD's menu button opens the menu,
Options shows the three sliders with the music knob at the default volume
(three quarters along its groove); dragging it to the groove's left end and
Save settings writes music=0.000 into options.cfg, while the sound and voice
volumes keep their 0.750. The game starts with the player's defaults, which
ask for full screen: with no window manager to give it the game plays in a
window, and Options must not show "Full screen" ticked. Closing the window ends
the game cleanly."""
import os
import subprocess
import sys
import time

from strova_e2e import (Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot,
                        open_menu_in_lantern_room, start_game, wait_for_shot)

MENU_OPTIONS = (1024, 348)
SAVE_SETTINGS = (1024, 908)
# The groove runs from x 940 to 1340; the default volume 0.75 puts the knob at 1240.
MUSIC_KNOB = (1240, 1170)
GROOVE_LEFT_END = (900, 1170)
# The gold ring of the check mark beside "Full screen", round its middle (1340, 488).
FULL_SCREEN_MARK = [(1352, 488), (1328, 488), (1340, 476), (1340, 500)]


def is_knob(rgb):
    r, g, b = rgb
    return r > 200 and g > 150 and b < 110


def options_text(state_home):
    try:
        with open(os.path.join(state_home, "Pellux", "LanternKeeper", "options.cfg")) as f:
            return f.read()
    except OSError:
        return ""


def main():
    binary, data_folder = sys.argv[1], sys.argv[2]
    game, state_home = start_game(binary, data_folder, options=None)
    failure = None
    status = 0
    try:
        window = find_window(game)
        screen = Screen(window)
        open_menu_in_lantern_room(window, screen)
        screen.click(*MENU_OPTIONS)
        shot, shown = wait_for_shot(window, lambda s: is_knob(screen.pixel(s, *MUSIC_KNOB)), 20.0)
        if not shown:
            raise AssertionError(f"no music knob at three quarters of its groove; picture kept in "
                                 f"{keep_shot(shot, 'volume sliders')}")
        if any(is_knob(screen.pixel(shot, *point)) for point in FULL_SCREEN_MARK):
            raise AssertionError(f"Full screen is ticked while the game plays in a window; picture kept in "
                                 f"{keep_shot(shot, 'volume sliders')}\n{game_output(game)}")
        # A drag: press on the knob, move in steps while held, release.
        px, py = screen.to_window(*MUSIC_KNOB)
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(px), str(py)], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "mousedown", "--window", str(window), "1"], check=True)
        time.sleep(0.3)
        for step in range(1, 9):
            x = MUSIC_KNOB[0] + (GROOVE_LEFT_END[0] - MUSIC_KNOB[0]) * step / 8
            screen.move(x, MUSIC_KNOB[1])
            time.sleep(0.1)
        time.sleep(0.3)
        subprocess.run(["xdotool", "mouseup", "--window", str(window), "1"], check=True)
        time.sleep(0.5)
        screen.click(*SAVE_SETTINGS)
        deadline = time.time() + 20.0
        while "music=0.000" not in options_text(state_home) and time.time() < deadline:
            time.sleep(0.3)
        written = options_text(state_home)
        if "music=0.000" not in written or "sfx=0.750" not in written or "voice=0.750" not in written:
            raise AssertionError(f"options.cfg after the drag and Save settings:\n{written}\npicture kept in "
                                 f"{keep_shot(WindowShot(window), 'volume sliders')}\n{game_output(game)}")
        status = close_and_wait(game, window)
    except AssertionError as error:
        failure = str(error)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "dragged the music volume to nothing and saved it; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
