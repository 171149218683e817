"""The options screen's volume sliders: the HUD's menu button opens the menu,
Options shows the three sliders with the music knob at the default volume
(three quarters along its groove); dragging it to the groove's left end and
Save settings writes music=0.000 into options.cfg, while the sound and voice
volumes keep their 0.750. The game starts with the player's defaults, which
ask for full screen: with no window manager to give it the game plays in a
window, and Options must not show "Full screen" ticked, neither as it opens nor
after the player ticks it (the game sets the option back). Closing the window
ends the game cleanly."""
import os
import subprocess
import sys
import time

from strova_e2e import (Screen, WindowShot, close_and_wait, ending, find_window, game_output, keep_shot,
                        move_and_wait_for_pointer, open_menu_in_lantern_room, start_game, wait_for_shot)

MENU_OPTIONS = (1024, 348)
SAVE_SETTINGS = (1024, 908)
# The groove runs from x 940 to 1340; the default volume 0.75 puts the knob at 1240.
MUSIC_KNOB = (1240, 1170)
# Points round the middle (1334, 488) of the check mark beside "Full screen",
# a gold tick on a dark disc: the tick crosses some of them, the disc alone none.
FULL_SCREEN_MARK = [(1346, 488), (1322, 488), (1334, 476), (1334, 500)]
FULL_SCREEN_SWITCH = (1024, 488)
MUSIC_KNOB_SILENT = (940, 1170)
MUSIC_KNOB_FULL = (1340, 1170)


def is_knob(rgb):
    r, g, b = rgb
    return r > 200 and g > 150 and b < 110


def drag(window, screen, game, start, end):
    """Presses on the knob at start and moves it to end (both in the groove)
    in steps while held, each step once the knob shows where it led, then
    releases. The press waits for the game to draw its pointer on the knob:
    a click before it is handled by then, so the press cannot join it."""
    move_and_wait_for_pointer(window, screen, start, "on the music knob", game)
    subprocess.run(["xdotool", "mousedown", "--window", str(window), "1"], check=True)
    for step in range(1, 9):
        x = round(start[0] + (end[0] - start[0]) * step / 8)
        screen.move(x, start[1])
        # Looked at left of its middle: the pointer's tip covers the middle.
        # The steps lie further apart than the knob is wide.
        shot, shown = wait_for_shot(window, lambda s: is_knob(screen.pixel(s, x - 6, start[1] - 4)), 20.0)
        if not shown:
            raise AssertionError(f"the music knob did not follow the drag to x {x}; picture kept in "
                                 f"{keep_shot(shot, 'volume sliders')}\n{game_output(game)}")
    subprocess.run(["xdotool", "mouseup", "--window", str(window), "1"], check=True)


def options_text(state_home):
    try:
        with open(os.path.join(state_home, "Pellux", "LanternKeeper", "options.cfg")) as f:
            return f.read()
    except OSError:
        return ""


def check_not_ticked(screen, shot, game, fault):
    """Fails when the picture shows the Full screen mark."""
    if any(is_knob(screen.pixel(shot, *point)) for point in FULL_SCREEN_MARK):
        raise AssertionError(f"Full screen {fault}; picture kept in {keep_shot(shot, 'volume sliders')}\n"
                             f"{game_output(game)}")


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
        check_not_ticked(screen, shot, game, "is ticked while the game plays in a window")
        drag(window, screen, game, MUSIC_KNOB, MUSIC_KNOB_SILENT)
        screen.click(*SAVE_SETTINGS)
        deadline = time.time() + 20.0
        while "music=0.000" not in options_text(state_home) and time.time() < deadline:
            time.sleep(0.3)
        written = options_text(state_home)
        if "music=0.000" not in written or "sfx=0.750" not in written or "voice=0.750" not in written:
            raise AssertionError(f"options.cfg after the drag and Save settings:\n{written}\npicture kept in "
                                 f"{keep_shot(WindowShot(window), 'volume sliders')}\n{game_output(game)}")
        # Ticking "Full screen" asks for it; the game cannot give it and sets
        # the option back on the next tick. The drag after it shows when the
        # game has handled the click.
        screen.click(*FULL_SCREEN_SWITCH)
        drag(window, screen, game, MUSIC_KNOB_SILENT, MUSIC_KNOB_FULL)
        check_not_ticked(screen, WindowShot(window), game, "stays ticked after the game went back to a window")
        status = close_and_wait(game, window)
    except AssertionError as error:
        failure = str(error)
    finally:
        if game.poll() is None:
            game.kill()
    return ending(failure, status, "dragged the music volume to nothing and saved it; a refused full screen "
                                   "left no tick; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
