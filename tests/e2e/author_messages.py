"""A game author's mistakes are each told once in a run, though both contents
the game builds (the content "main" at the start, "se" when the first start's
profile continues into its game) meet them, with the file (and line where
there is one) and what is missing, and the game goes on: in a copy of the
demo the stair door names a picture that is not there, the click sound's file
is gone, the scene list names a scene that has no folder (told with the list's line), the stair landing's
script is gone, the shore's scene file has a junk line and a lone character,
the cove's script leaves a block open, the game script calls a function that
does not exist, a setting holds a word where a number belongs and the options
file cannot be written. The game starts, the player goes through the
(invisible) stair door to the landing and closes the window: exit status 0."""
import os
import shutil
import sys
import tempfile

from strova_e2e import (Screen, close_and_wait, ending, find_window, game_output, keep_shot, shows_steadily, start_game,
                        wait_for_shot)


def near(rgb, expected, tolerance=30):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def edit(path, change):
    with open(path) as f:
        text = f.read()
    changed = change(text)
    assert changed != text, f"{path} was not changed"
    with open(path, "w") as f:
        f.write(changed)


def broken_copy(demo):
    """The copy and, for each mistake, the words its one message must hold."""
    copy = os.path.join(tempfile.mkdtemp(prefix="strova-broken-demo-"), "demo")
    shutil.copytree(demo, copy)
    data = os.path.join(copy, "data")
    edit(os.path.join(data, "scenes", "lighthouse", "lighthouse.scene"),
         lambda t: t.replace("\nI door.png\n", "\nI door_gone.png\n", 1))
    os.remove(os.path.join(data, "sounds", "click.wav"))
    scene_list = os.path.join(data, "main", "scenes.cfg")
    edit(scene_list,
         lambda t: t.replace("data/scenes/lighthouse_crossing/crossing\n",
                             "data/scenes/lighthouse_crossing/crossing\ndata/scenes/lighthouse_nowhere/nowhere\n", 1))
    with open(scene_list) as f:
        listed_at = f.read().splitlines().index("data/scenes/lighthouse_nowhere/nowhere") + 1
    os.remove(os.path.join(data, "scenes", "lighthouse_stairs", "stairs.script"))
    shore = os.path.join(data, "scenes", "lighthouse_shore", "shore.scene")
    with open(shore) as f:
        lines = f.read().splitlines()
    # The junk goes after the first element's record, where records are read.
    junk_at = next(i for i, line in enumerate(lines) if line.startswith("O ")) + 1
    lines.insert(junk_at, "%% junk from a bad merge")
    lone_at = junk_at + 2
    lines.insert(lone_at, "}")
    with open(shore, "w") as f:
        f.write("\n".join(lines) + "\n")
    cove = os.path.join(data, "scenes", "lighthouse_cove", "table_cove.script")
    with open(cove) as f:
        cove_lines = f.read().splitlines()
    open_at = len(cove_lines) + 2
    cove_lines += ["fun unfinished {", "  if 1 = 1 {", "    set ##never 1"]
    with open(cove, "w") as f:
        f.write("\n".join(cove_lines) + "\n")
    game_script = os.path.join(data, "game.script")
    with open(game_script) as f:
        game_lines = f.read().splitlines()
    call_at = next(i for i, line in enumerate(game_lines) if line.startswith("fun on_startup")) + 1
    game_lines.insert(call_at, "  call no_such_function")
    with open(game_script, "w") as f:
        f.write("\n".join(game_lines) + "\n")
    game_cfg = os.path.join(data, "game.cfg")
    with open(game_cfg) as f:
        cfg_lines = f.read().splitlines()
    items_at = next(i for i, line in enumerate(cfg_lines) if line.startswith("hud.inventory.visible_items="))
    cfg_lines[items_at] = "hud.inventory.visible_items=four"
    with open(game_cfg, "w") as f:
        f.write("\n".join(cfg_lines) + "\n")
    expected = {
        "missing picture": ["data/scenes/lighthouse/lighthouse.scene, line", "door_gone.png", "does not exist"],
        "missing sound": ["data/sounds/click", "neither", "exists", "(asked for by script ", ", line "],
        "missing scene": [f"data/main/scenes.cfg, line {listed_at}:", "nowhere",
                          "data/scenes/lighthouse_nowhere/nowhere.scene", "does not exist"],
        "missing script": ["data/scenes/lighthouse_stairs/stairs.script", "does not exist"],
        "junk line": [f"data/scenes/lighthouse_shore/shore.scene, line {junk_at + 1}"],
        "lone character": [f"data/scenes/lighthouse_shore/shore.scene, line {lone_at + 1}: '}}' alone is no record"],
        "open block": ["Error in script", f"Expected }} for the {{ of line {open_at}"],
        "call of nothing": [f"Error in script game, line {call_at + 1}: call no_such_function: "
                            "no function of that name is declared"],
        "word for a number": [f"Configuration data/game.cfg, line {items_at + 1}: "
                              "hud.inventory.visible_items=four is not a number; 8 is used"],
        "options not saved": ["Options: ", "options.cfg cannot be written (Is a directory); the settings are not saved"],
    }
    return copy, expected




def main():
    binary, demo = sys.argv[1], sys.argv[2]
    copy, expected = broken_copy(demo)
    failure, status = None, 0
    # A folder where the options are written first: they cannot be saved (the
    # tests run as root, whom a read-only folder would not stop).
    state_home = tempfile.mkdtemp(prefix="strova-state-")
    os.makedirs(os.path.join(state_home, "Pellux", "LanternKeeper", "options.cfg.tmp"))
    game, _ = start_game(binary, copy, state_home=state_home)
    try:
        window = find_window(game)
        screen = Screen(window)
        # The wall and the note on it at full brightness and still: the room
        # has faded in and takes clicks (the door it has lost is no probe).
        lantern_room = shows_steadily(screen, [((700, 400), (53, 56, 66)), ((1700, 920), (239, 230, 204))])
        shot, shown = wait_for_shot(window, lantern_room)
        if not shown:
            failure = (f"the lantern room never showed; picture kept in {keep_shot(shot, 'broken-lantern-room')}\n"
                       f"{game_output(game)}")
        else:
            screen.click(420, 900)  # the stair door draws nothing but still leads down
            landing = lambda s: near(screen.pixel(s, 1040, 640), (201, 161, 60))
            shot, shown = wait_for_shot(window, landing)
            if not shown:
                failure = (f"the stair landing never showed; picture kept in {keep_shot(shot, 'broken-landing')}\n"
                           f"{game_output(game)}")
        status = close_and_wait(game, window)
    finally:
        if game.poll() is None:
            game.kill()
        shutil.rmtree(os.path.dirname(copy), ignore_errors=True)
        shutil.rmtree(state_home, ignore_errors=True)
    output = game_output(game, lines=2000)
    if failure is None:
        for mistake, words in expected.items():
            told = [line for line in output.splitlines() if all(w in line for w in words)]
            if len(told) != 1:
                failure = f"the {mistake} was told {len(told)} times (words {words}): {told}\nthe game wrote:\n{output}"
                break
    return ending(failure, status, f"each of {len(expected)} mistakes was told once and the game went on to the "
                  "stair landing; exit status 0")


if __name__ == "__main__":
    sys.exit(main())
